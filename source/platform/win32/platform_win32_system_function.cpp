// Functions that later versions of Windows added, found when they are needed,
// so that the program still starts on a system without them.
#include "platform_win32.h"

namespace platform {
namespace {

SystemFunctionFilter function_filter = nullptr;

}  // namespace

FARPROC system_function(const char* module, const char* name) {
    if (function_filter != nullptr && !function_filter(module, name)) {
        return nullptr;
    }
    HMODULE library = ::GetModuleHandleA(module);
    if (library == nullptr) {
        // Loaded for good: what it gives stays in use until the program ends.
        library = ::LoadLibraryA(module);
    }
    return library == nullptr ? nullptr : ::GetProcAddress(library, name);
}

void set_system_function_filter(SystemFunctionFilter filter) { function_filter = filter; }

}  // namespace platform
