// Opening a manual: the member the checked radio button names is extracted
// from the program's own file into the temporary directory and handed to the
// desktop's viewer. The wizard stays on page 1 whatever happens.
//
// The manual goes to the folder "TEMP" names when that is a full path. Without
// one (unset, empty, or a relative name, which would put the manual in the
// current folder), POSIX systems use a directory of the user's own (nobody
// else can plant a link at the manual's name in it); Windows uses "C:\".
// What fails is said with its path and the system's reason: a folder that
// cannot take the file is not a damaged download.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ccompressfile.h"
#include "cpath.h"
#include "ownfiletext.h"
#include "platform.h"
#include "platform_errors.h"
#include "platform_files.h"
#include "tfmainform.h"

namespace {

struct ManualChoice {
    Control button;
    const char* member;
};

constexpr ManualChoice manuals[] = {
    {Control::RBGSHTML, "Quillon Getting Started Manual.htm"},
    {Control::RBGSPDF, "Quillon Getting Started Manual.pdf"},
    {Control::RBAMHTML, "Quillon Advanced Manual.htm"},
    {Control::RBAMPDF, "Quillon Advanced Manual.pdf"},
};

// True for a path that does not depend on the current folder.
bool is_full_path(const char* text, platform::PathStyle style) {
    if (style == platform::PathStyle::posix) {
        return text[0] == '/';
    }
    const bool drive = ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
                       text[1] == ':' && (text[2] == '\\' || text[2] == '/');
    return drive || (text[0] == '\\' && text[1] == '\\');
}

// Where the manual goes, ending in a separator; empty after telling the user why not.
std::string manual_folder(const CPath& target, WizardView& view) {
    const char* temp = std::getenv("TEMP");
    if (temp != nullptr && is_full_path(temp, target.style)) {
        return temp;
    }
    std::string private_directory;
    if (platform::private_temp_directory(private_directory)) {
        return private_directory;
    }
    if (target.style == platform::PathStyle::windows) {
        return "C:\\";
    }
    view.message_box("Unable to make a folder for temporary files. Set TEMP to a folder you may write to.",
                     caption_error, platform::mb_ok);
    return {};
}

}  // namespace

void TFMainform::OpenManual() {
    CPath target;
    target.case_mode = cpa_default_case_mode;  // names as written
    CCompressFile archive;

    const char* member = manuals[0].member;
    for (const ManualChoice& choice : manuals) {
        if (view_.checked(choice.button)) {
            member = choice.member;
            break;
        }
    }
    const std::string folder = manual_folder(target, view_);
    if (folder.empty()) {
        return;
    }
    // The record must take the folder, a separator and the name; a longer
    // "TEMP" is refused here rather than cut or left behind.
    if (folder.size() + 1 + std::strlen(member) >= sizeof target.path || folder.size() + 1 >= sizeof target.dir) {
        view_.message_box("The folder for temporary files is too long for this program (TEMP, " +
                              std::to_string(folder.size()) + " bytes; at most " +
                              std::to_string(sizeof target.dir - 2) + "):\n\n" + folder +
                              "\n\nSet TEMP to a folder with a shorter path.",
                          caption_error, platform::mb_ok);
        return;
    }
    cpa_setdir(target, folder.c_str());
    cpa_setfile(target, member);

    const std::string& self = platform::executable_path();
    archive.readonly = 1;  // the program never rewrites its own file
    if (self.empty() || ccf_open(archive, self.c_str(), CcfOpenMode::create) != ccf_ok) {
        view_.message_box(text_own_file_unusable(self, archive.oserror), caption_error, platform::mb_ok);
        return;
    }
    // Failures to write the file are the folder's, told below; the archive
    // reports its own faults as usual.
    archive.reporterrors = 0;
    if (ccf_extractfile(archive, member, target.path) != ccf_ok) {
        const int error = archive.oserror;
        const bool not_written = archive.result == ccf_errorcreating ||
                                 (archive.result == ccf_errordecompressing && error != 0);
        if (!not_written) {
            archive.reporterrors = 1;
            ccf_reporterror(archive, "..\\source\\main\\compress\\ccompressfile\\ccf_extractfile", 126);
            view_.message_box(text_corrupted, caption_error, platform::mb_ok);
        } else if (error == EBUSY) {
            view_.message_box(std::string("Unable to save the manual: the file is in use, probably still open in a "
                                          "viewer. Close it there and try again.\n\n") +
                                  target.path,
                              caption_error, platform::mb_ok);
        } else {
            view_.message_box(std::string("Unable to save the manual.\n\n") + target.path + ": " +
                                  (error != 0 ? platform::error_text(error) : std::string("cannot be written")),
                              caption_error, platform::mb_ok);
        }
        return;
    }
    if (!platform::shell_open(target.path)) {
        view_.message_box(std::string("No program could open the manual. It is saved here; open it yourself:\n\n") +
                              target.path,
                          caption_error, platform::mb_ok);
    }
}
