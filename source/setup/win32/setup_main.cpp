// setup.exe: the wizard window, or with arguments the unattended mode, whose
// output goes to the console that started the program.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <exception>

#include "cwin32view.h"
#include "platform.h"
#include "platform_win32.h"
#include "tfmainform.h"
#include "unattended.h"

namespace {

// A program of the window subsystem starts without a console of its own; the
// unattended mode writes to the one it was started from, unless its output
// was redirected already.
void use_parent_console() {
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    struct Stream {
        DWORD handle;
        std::FILE* file;
        const char* device;
        const char* mode;
    } streams[] = {{STD_OUTPUT_HANDLE, stdout, "CONOUT$", "w"},
                   {STD_ERROR_HANDLE, stderr, "CONOUT$", "w"},
                   {STD_INPUT_HANDLE, stdin, "CONIN$", "r"}};
    for (const Stream& s : streams) {
        const HANDLE h = ::GetStdHandle(s.handle);
        if (h == nullptr || h == INVALID_HANDLE_VALUE || ::_fileno(s.file) < 0) {
            std::freopen(s.device, s.mode, s.file);
        }
    }
}

CWin32View* the_view = nullptr;

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        use_parent_console();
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
