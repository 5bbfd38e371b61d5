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

    // The view shows what escapes an event handler, and takes the platform
    // layer's boxes and message pump while it lives.
    CWin32View view(::GetModuleHandleA(nullptr));
    try {
        view.set_application_title(application_title_text());
        TFMainform form(view);
        view.run();
    } catch (const std::exception& error) {
        view.show_exception(error);
    }
    return 0;
}
