// A control drawn without the visual style of Windows XP and later.
#include "platform_win32.h"

namespace platform {

bool switch_off_visual_style(HWND control) {
    using SetWindowThemeFunction = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);
    const auto set_theme = system_function_as<SetWindowThemeFunction>("uxtheme.dll", "SetWindowTheme");
    // Single spaces, not empty strings: no style matches them.
    return set_theme != nullptr && set_theme(control, L" ", L" ") == S_OK;
}

}  // namespace platform
