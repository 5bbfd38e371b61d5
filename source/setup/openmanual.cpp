// Opening a manual: the member the checked radio button names is extracted
// from the program's own file into the temporary directory and handed to the
// desktop's viewer. The wizard stays on page 1 whatever happens.
//
// With "TEMP" set, the manual goes there. Without it, POSIX systems use a
// directory of the user's own (nobody else can plant a link at the manual's
// name in it); Windows uses "C:\".
#include <cstdlib>
#include <string>

#include "ccompressfile.h"
#include "cpath.h"
#include "platform.h"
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

}  // namespace

void TFMainform::OpenManual() {
    CPath target;
    target.case_mode = 2;
    CCompressFile archive;

    std::string private_directory;
    if (std::getenv("TEMP") == nullptr && platform::private_temp_directory(private_directory)) {
        cpa_setdir(target, private_directory.c_str());
    } else {
        cpa_gettempdir(target);
        cpa_parentdir(target);
    }

    if (ccf_open(archive, platform::executable_path().c_str(), 1) == ccf_ok) {
        const char* member = manuals[0].member;
        for (const ManualChoice& choice : manuals) {
            if (view_.checked(choice.button)) {
                member = choice.member;
                break;
            }
        }
        cpa_setfile(target, member);
        if (ccf_extractfile(archive, member, target.path) == ccf_ok) {
            platform::shell_open(target.path);
            return;
        }
    }
    view_.message_box(text_corrupted, caption_error, platform::mb_ok);
}
