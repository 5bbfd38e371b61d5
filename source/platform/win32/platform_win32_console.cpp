// The console of the process that started a windowed program.
#include "platform_win32.h"

#include <io.h>

#include <cstdio>

namespace platform {

bool attach_parent_console() {
    // Windows XP and later; before it a windowed program has no console at all.
    using AttachConsoleFunction = BOOL(WINAPI*)(DWORD);
    const auto attach = system_function_as<AttachConsoleFunction>("kernel32.dll", "AttachConsole");
    if (attach == nullptr || !attach(ATTACH_PARENT_PROCESS)) {
        return false;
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
        // Output that was redirected already stays where it goes.
        if (h == nullptr || h == INVALID_HANDLE_VALUE || ::_fileno(s.file) < 0) {
            std::freopen(s.device, s.mode, s.file);
        }
    }
    return true;
}

}  // namespace platform
