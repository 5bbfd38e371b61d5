#include "unattended.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "build_setup_disk.h"
#include "ccompressfile.h"
#include "escaped_name.h"
#include "floppy_drives.h"
#include "image_file_types.h"
#include "ownfiletext.h"
#include "platform.h"
#include "platform_process.h"
#include "platform_names.h"
#include "setup_image_format.h"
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
    "  --build-diskette FILE.iso\n"
    "                        a name ending in .iso gets a bootable CD image instead:\n"
    "                        the diskette as its boot image (1.44 MB diskette\n"
    "                        emulation) and the four manuals as files\n"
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

// The build's progress as one redrawn line on a terminal, its messages on
// standard error, and Ctrl+C as its stop.
class ConsoleBuildSink final : public BuildSink {
public:
    void show_progress(int percent) override {
        if (!platform::standard_error_is_terminal()) {
            return;
        }
        if (percent == 0 && line_open_) {
            end_progress_line();
            return;
        }
        std::fprintf(stderr, "\rWriting the Quillon Setup diskette: %3d%%", percent);
        std::fflush(stderr);
        line_open_ = true;
    }
    void dispatch() override {
        if (pump_delay_ms_ > 0) {
            // Tests stretch the build so that a signal can arrive in the middle of it.
            std::this_thread::sleep_for(std::chrono::milliseconds(pump_delay_ms_));
        }
        if (platform::interrupt_requested()) {
            stop_ = true;  // Ctrl+C: stop after this cylinder and clean up
        }
    }
    bool stop_requested() const override { return stop_; }
    void show_error(const std::string& text) override {
        end_progress_line();
        std::fprintf(stderr, "quillon-setup: %s: %s\n", caption_error, text.c_str());
    }
    void decoding_failed() override {
        end_progress_line();
        std::fprintf(stderr, "quillon-setup: %s", text_error_decompressing);
    }

private:
    void end_progress_line() {
        if (line_open_) {
            std::fputc('\n', stderr);
            line_open_ = false;
        }
    }
    bool line_open_ = false;
    bool stop_ = false;
    int pump_delay_ms_ = test_pump_delay_ms();

    static int test_pump_delay_ms() {
        const char* value = std::getenv("QUILLON_TEST_PUMP_DELAY_MS");
        return value == nullptr ? 0 : std::clamp(std::atoi(value), 0, 1000);
    }
};

// The reporter's box, and any other box of the libraries, as one plain line
// on standard error: no instructions to click a button that is not there.
int console_box(const char* text, const char* caption, unsigned flags) {
    std::string line = text;
    const std::size_t error = line.find("\n\nError:\t");
    if (error != std::string::npos) {
        const std::size_t start = error + 9;
        const std::size_t module = line.find("\nModule:\t", start);
        line = line.substr(start, module == std::string::npos ? std::string::npos : module - start) +
               (module == std::string::npos ? std::string()
                                            : " (" + line.substr(module + 9, line.find('\n', module + 9) -
                                                                                  (module + 9)) + ")");
    }
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::replace(line.begin(), line.end(), '\t', ' ');
    std::fprintf(stderr, "quillon-setup: %s: %s\n", caption, line.c_str());
    return flags == platform::mb_yesno ? platform::id_no : platform::id_ok;
}

// The libraries' boxes go to console_box while the command runs.
class ConsoleBoxes {
public:
    ConsoleBoxes() : previous_(platform::current_message_box_sink()) { platform::set_message_box_sink(console_box); }
    ~ConsoleBoxes() { platform::set_message_box_sink(previous_); }
    ConsoleBoxes(const ConsoleBoxes&) = delete;
    ConsoleBoxes& operator=(const ConsoleBoxes&) = delete;

private:
    platform::MessageBoxSink previous_;
};

// The letter of a drive as people type it: "A:", "a:", "A:\" or "A:/"; 0 otherwise.
char typed_drive_letter(const std::string& name) {
    if (name.size() < 2 || name.size() > 3 || name[1] != ':' ||
        !((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        return 0;
    }
    if (name.size() == 3 && name[2] != '\\' && name[2] != '/') {
        return 0;
    }
    return static_cast<char>(name[0] >= 'a' ? name[0] - 'a' + 'A' : name[0]);
}

// A cursor over a name for the few shapes of device names below. (No
// <regex>: it would bring the C++ locale machinery into setup.exe, doubling it.)
class NameCursor {
public:
    explicit NameCursor(std::string_view name) : rest_(name) {}
    bool take(std::string_view text) {
        if (rest_.substr(0, text.size()) != text) {
            return false;
        }
        rest_.remove_prefix(text.size());
        return true;
    }
    // One or more characters from first to last.
    bool take_run(char first, char last) {
        std::size_t n = 0;
        while (n < rest_.size() && rest_[n] >= first && rest_[n] <= last) {
            ++n;
        }
        rest_.remove_prefix(n);
        return n > 0;
    }
    bool take_digits() { return take_run('0', '9'); }
    bool at_end() const { return rest_.empty(); }
    // An optional partition: "" or "p" and digits.
    bool partition_to_end() { return at_end() || (take("p") && take_digits() && at_end()); }

private:
    std::string_view rest_;
};

// A drive letter with or without its colon, or a Linux block device's name:
// fd0, sda1, vdb, xvda, sr0, loop0, mmcblk0p1, nvme0n1p2.
bool is_device_name(std::string_view name) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if ((name.size() == 1 || (name.size() == 2 && name[1] == ':')) && letter(name[0])) {
        return true;
    }
    const auto shape = [&](auto rule) {
        NameCursor cursor(name);
        return rule(cursor);
    };
    return shape([](NameCursor& c) { return c.take("fd") && c.take_digits() && c.at_end(); }) ||
           shape([&](NameCursor& c) {
               return !name.empty() && std::string_view("hsv").find(name[0]) != std::string_view::npos &&
                      c.take(name.substr(0, 1)) && c.take("d") && c.take_run('a', 'z') &&
                      (c.take_digits() || true) && c.at_end();
           }) ||
           shape([](NameCursor& c) {
               return c.take("xvd") && c.take_run('a', 'z') && (c.take_digits() || true) && c.at_end();
           }) ||
           shape([](NameCursor& c) { return c.take("sr") && c.take_digits() && c.at_end(); }) ||
           shape([](NameCursor& c) { return c.take("loop") && c.take_digits() && c.at_end(); }) ||
           shape([](NameCursor& c) { return c.take("mmcblk") && c.take_digits() && c.partition_to_end(); }) ||
           shape([](NameCursor& c) {
               return c.take("nvme") && c.take_digits() && c.take("n") && c.take_digits() && c.partition_to_end();
           });
}

// True when name, which names no drive, was most likely meant as one: a
// letter without its colon, a drive with blanks around it, or a device's
// name without its folder, where nothing stands at that name yet. A path
// with a folder part, or a file that is there, is an image file.
bool looks_like_a_drive(const std::string& name) {
    const std::size_t first = name.find_first_not_of(" \t");
    const std::size_t last = name.find_last_not_of(" \t");
    const std::string trimmed = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    const bool drive_shape = (trimmed != name && typed_drive_letter(trimmed) != 0) ||
                             (name.find_first_of("/\\") == std::string::npos && is_device_name(trimmed));
    // The shape first: asking the system about a name such as COM1 opens
    // that device, which may wait for a line that never comes.
    return drive_shape && platform::name_kind(name.c_str()) == platform::NameKind::missing;
}

int bad_arguments(const std::string& why) {
    std::fprintf(stderr, "quillon-setup: %s\nTry 'quillon-setup --help'.\n", why.c_str());
    return 2;
}

int build_diskette(const std::string& target) {
    DiskTarget chosen;
    const char letter = typed_drive_letter(target);
    if (letter == 'A' || letter == 'B') {
        chosen = DiskTarget::drive(letter);
    } else if (letter != 0) {
        return bad_arguments(escaped_name(target) + " is not a diskette drive; the diskette drives are A: and B:");
    } else if (floppy_names_device(target)) {
        chosen = DiskTarget::device_node(target);
    } else if (looks_like_a_drive(target)) {
        const std::string shown = escaped_name(target);
        return bad_arguments("'" + shown + "' looks like a drive, but names none: a drive is A:, B: or a device such "
                             "as /dev/sdb (see --list-drives); an image file is a path such as ./" + shown);
    } else {
        chosen = DiskTarget::image(target);
    }
    platform::catch_interrupt();
    ConsoleBuildSink console;
    if (!build_setup_disk(chosen, console)) {
        if (platform::interrupt_requested()) {
            std::fputs("quillon-setup: stopped before the diskette was complete\n", stderr);
        }
        return 1;
    }
    const bool cd_image = chosen.kind == DiskTarget::Kind::image_file && image_file_type_of(target) == cd_image_type;
    // Standard output carries only what a script asked to read.
    std::fprintf(stderr, "quillon-setup: Wrote the Quillon Setup %s to %s.\n", cd_image ? "CD image" : "diskette",
                 target.c_str());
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
        if (drive.medium_bytes == setup_image_format::disk_size) {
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
    archive.readonly = 1;  // the program never rewrites its own file
    const std::string& self = platform::executable_path();
    if (self.empty() || ccf_open(archive, self.c_str(), CcfOpenMode::existing) != ccf_ok) {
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

int run_command(int argc, const char* const* argv);

}  // namespace

int quillon_unattended(int argc, const char* const* argv) {
    if (argc <= 1) {
        return -1;
    }
    const ConsoleBoxes boxes;
    std::clearerr(stdout);
    int status = run_command(argc, argv);
    // What was printed must have arrived: a full disk or closed pipe is a failure.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "quillon-setup: cannot write standard output: %s\n",
                     std::strerror(errno != 0 ? errno : EIO));
        status = status == 0 ? 1 : status;
    }
    return status;
}

namespace {

int run_command(int argc, const char* const* argv) {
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
    if (first == "--list" || first == "--build-diskette") {
        // Nothing else reads the whole-file CRC; a damaged program still runs, but says so.
        if (std::FILE* self = std::fopen(platform::executable_path().c_str(), "rb")) {
            if (ccf_checkcrctrailer(ccf_standardfileops(), self) == CcfCrcTrailer::differs) {
                std::fprintf(stderr, "quillon-setup: warning: %s: the whole-file CRC-32 does not match: the file "
                             "is damaged, please download it again\n",
                             escaped_name(platform::executable_path()).c_str());
            }
            std::fclose(self);
        }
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

}  // namespace
