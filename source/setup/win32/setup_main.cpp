// setup.exe: the wizard window, or with arguments the unattended mode, whose
// output goes to the console that started the program.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

#include "cwin32view.h"
#include "platform.h"
#include "platform_win32.h"
#include "tfmainform.h"
#include "unattended.h"

namespace {

CWin32View* the_view = nullptr;

}  // namespace

int main(int argc, char** argv) {
    // Manuals go to the temporary folder the system names, never to another
    // one that a best-fit name of it leads to.
    platform::exact_temp_variable();
    // Without a path of its own in the code page the program cannot open its
    // archive: say why, never "corrupted" about a file of no name.
    if (platform::executable_path().empty()) {
        const std::string text = "The path of this setup.exe " +
                                 platform::own_module_path_problem(platform::longest_program_path) +
                                 ". Move it to a folder with a shorter name of plain letters and start it again.";
        if (argc > 1) {
            platform::attach_parent_console();
            std::fprintf(stderr, "quillon-setup: %s\n", text.c_str());
        } else {
            ::MessageBoxA(nullptr, text.c_str(), "Error", MB_OK);
        }
        return 1;
    }
    if (argc > 1) {
        // A program of the window subsystem starts without a console of its
        // own; the unattended mode writes to the one it was started from.
        platform::attach_parent_console();
        std::string lossy;
        if (!platform::exact_arguments(argc, argv, lossy)) {
            // A best-fit name ("Lukasz.img" for "Łukasz.img") is another file.
            std::fprintf(stderr,
                         "quillon-setup: %s: this name has characters that the system's code page cannot hold; "
                         "use a name without them\n",
                         lossy.c_str());
            return 2;
        }
        return quillon_unattended(argc, argv);
    }

    CWin32View view(::GetModuleHandleA(nullptr));
    try {
        // Boxes of the error reporter have no owner; the wizard's own are owned
        // by its window (the view's message_box).
        platform::use_system_message_box(nullptr);
        // Long work elsewhere (the file checksum) keeps the window alive too.
        the_view = &view;
        platform::set_message_pump([] { the_view->dispatch_pending_messages(); });
        view.set_application_title(application_title_text());
        TFMainform form(view);
        view.run();
        platform::set_message_pump(nullptr);
    } catch (const std::exception& error) {
        view.show_exception(error);
    }
    return 0;
}
