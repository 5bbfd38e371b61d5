#include "unattended.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ccompressfile.h"
#include "escaped_name.h"
#include "floppy_drives.h"
#include "ownfiletext.h"
#include "platform.h"
#include "platform_files.h"
#include "tfmainform.h"

namespace {

constexpr const char* usage =
    "Usage: quillon-setup [--build-diskette A:|B:|DEVICE|FILE | --list-drives | --list | --help | --version]\n"
    "\n"
    "Without arguments, the setup wizard opens in a window.\n"
    "\n"
    "  --build-diskette A:   write the Quillon Setup diskette to drive A: (or B:),\n"
    "                        which must hold a 1.44 MB diskette; every cylinder is\n"
    "                        read back and compared\n"
    "  --build-diskette DEVICE\n"
    "                        the same on the drive of that device, such as a USB\n"
    "                        floppy drive that --list-drives shows (/dev/sdb)\n"
    "  --build-diskette FILE write it as a 1,474,560-byte diskette image to FILE,\n"
    "                        replaced only once the whole image is written and checked\n"
    "  --list-drives         list the diskette drives the system reports\n"
    "  --list                list the members this program carries\n"
    "  --help                show this help\n"
    "  --version             show the version\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 bad arguments.\n";

// Windows names its drives by letter, and has no device files.
constexpr const char* usage_windows =
    "Usage: setup [--build-diskette A:|B:|FILE | --list-drives | --list | --help | --version]\n"
    "\n"
    "Without arguments, the setup wizard opens in a window.\n"
    "\n"
    "  --build-diskette A:   write the Quillon Setup diskette to drive A: (or B:, or\n"
    "                        another removable drive that --list-drives shows; also\n"
    "                        written a:, A:\\ or \\\\.\\A:), which must hold a 1.44 MB\n"
    "                        diskette; every cylinder is read back and compared\n"
    "  --build-diskette FILE write it as a 1,474,560-byte diskette image to FILE,\n"
    "                        replaced only once the whole image is written and checked\n"
    "  --list-drives         list the removable drives: name, letter, and the way\n"
    "                        this program reaches them (VWIN32 or the volume device)\n"
    "  --list                list the members this program carries\n"
    "  --help                show this help\n"
    "  --version             show the version\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 bad arguments.\n";

// The window's stand-in: no window, messages on standard error, progress as
// one redrawn line on a terminal.
class ConsoleView final : public WizardView {
public:
    std::string drive;
    TFMainform* form = nullptr;

    void set_application_title(const std::string& title) override { title_ = title; }
    std::string application_title() const override { return title_; }
    void create_window(const FormDescription&, WizardEvents&) override {}
    void run() override {}
    void dispatch_pending_messages() override {
        if (form != nullptr && platform::interrupt_requested()) {
            form->StopBuild = true;  // Ctrl+C: stop after this cylinder and clean up
        }
    }
    int message_box(const std::string& text, const std::string& caption, unsigned flags) override {
        end_progress_line();
        std::fprintf(stderr, "quillon-setup: %s: %s\n", caption.c_str(), text.c_str());
        return flags == platform::mb_yesno ? platform::id_no : platform::id_ok;
    }
    void show_exception(const std::exception& error) override {
        std::fprintf(stderr, "quillon-setup: %s\n", error.what());
    }
    void request_close() override {}
    bool choose_image_file(std::string&) override { return false; }
    void set_window_caption(const std::string&) override {}
    void set_caption(Control, const std::string&) override {}
    std::string caption(Control) const override { return {}; }
    void set_enabled(Control, bool) override {}
    bool enabled(Control) const override { return true; }
    void set_visible(Control, bool) override {}
    bool visible(Control) const override { return false; }
    bool checked(Control) const override { return false; }
    void set_focus(Control) override {}
    void set_position(Control, int position) override {
        if (!platform::standard_error_is_terminal()) {
            return;
        }
        if (position == 0 && line_open_) {
            end_progress_line();
            return;
        }
        std::fprintf(stderr, "\rWriting the Quillon Setup diskette: %3d%%", position);
        std::fflush(stderr);
        line_open_ = true;
    }
    void set_bar_colour(Control, std::uint32_t) override {}
    std::uint8_t font_style(Control) const override { return font_regular; }
    void set_font_style(Control, std::uint8_t) override {}
    void set_items(Control, const std::vector<std::string>&) override {}
    void select_item(Control, int) override {}
    std::string selected_text(Control) const override { return drive; }

private:
    void end_progress_line() {
        if (line_open_) {
            std::fputc('\n', stderr);
            line_open_ = false;
        }
    }
    std::string title_;
    bool line_open_ = false;
};

int bad_arguments(const std::string& why) {
    std::fprintf(stderr, "quillon-setup: %s\nTry 'quillon-setup --help'.\n", why.c_str());
    return 2;
}

int build_diskette(const std::string& target) {
    ConsoleView console;
    console.set_application_title(application_title_text());
    TFMainform form(console);
    console.form = &form;
    std::string upper = target;
    for (char& c : upper) {
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (upper == "A:" || upper == "B:") {
        console.drive = upper;
    } else if (floppy_names_device(target)) {
        // The drive list's stand-in offers this one drive, named by its device.
        form.Drives = {FloppyDrive{target, target}};
        console.drive = target;
    } else {
        console.drive = image_file_item;
        form.ImageFileName = target;
    }
    platform::catch_interrupt();
    if (!form.BuildDisk()) {
        if (platform::interrupt_requested()) {
            std::fputs("quillon-setup: stopped before the diskette was complete\n", stderr);
        }
        return 1;
    }
    std::printf("Wrote the Quillon Setup diskette to %s.\n", target.c_str());
    return 0;
}

// One line per drive: its device (what --build-diskette takes), the letter
// that names it, its label and its medium.
int list_drives() {
    const std::vector<FloppyDrive> drives = floppy_find_drives();
    if (drives.empty()) {
        std::fputs("quillon-setup: no diskette drives found\n", stderr);
        return 0;
    }
    for (const FloppyDrive& drive : drives) {
        std::string line = drive.device + "\t" + (drive.letter != 0 ? std::string(1, drive.letter) + ":" : "-") +
                           "\t" + drive.label;
        if (drive.medium_bytes == 1474560) {
            line += "\t1.44 MB medium";
        } else if (drive.medium_bytes != 0) {
            line += "\tmedium of " + std::to_string(drive.medium_bytes) + " bytes";
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

int list_members() {
    CCompressFile archive;
    archive.reporterrors = 0;
    const std::string& self = platform::executable_path();
    if (self.empty() || ccf_open(archive, self.c_str(), 0) != ccf_ok) {
        const std::string text = text_own_file_unusable(self, archive.oserror);
        if (text == text_corrupted) {
            std::fprintf(stderr, "quillon-setup: %s: %s\n", escaped_name(self).c_str(), text_corrupted);
        } else {
            std::fprintf(stderr, "quillon-setup: %s\n", escaped_name(text).c_str());
        }
        return 1;
    }
    std::vector<char> line(64 + ccf_maxentries + 1);
    std::int32_t position = 1;
    for (; ccf_getfileinfo(archive, position, line.data(), line.size()) == ccf_ok; ++position) {
        std::printf("%s\n", escaped_name(line.data()).c_str());
    }
    if (position == 1) {
        std::fprintf(stderr, "quillon-setup: %s: %s\n", escaped_name(self).c_str(), text_corrupted);
        return 1;
    }
    return 0;
}

}  // namespace

int quillon_unattended(int argc, const char* const* argv) {
    if (argc <= 1) {
        return -1;
    }
    const std::string first = argv[1];
    if ((first == "--help" || first == "-h" || first == "--version") && argc != 2) {
        return bad_arguments(first + " takes no arguments");
    }
    if (first == "--help" || first == "-h") {
        std::fputs(platform::native_path_style() == platform::PathStyle::windows ? usage_windows : usage, stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("%s\n", application_title_text().c_str());
        return 0;
    }
    if (first == "--list") {
        return argc == 2 ? list_members() : bad_arguments("--list takes no arguments");
    }
    if (first == "--list-drives") {
        return argc == 2 ? list_drives() : bad_arguments("--list-drives takes no arguments");
    }
    if (first == "--build-diskette") {
        if (argc != 3 || argv[2][0] == '\0') {
            return bad_arguments("--build-diskette needs one drive (A:, B: or a device) or image file name");
        }
        return build_diskette(argv[2]);
    }
    return bad_arguments("unknown argument '" + first + "'");
}
