// Paths in the system's ANSI code page, which the C runtime and the core
// use, taken from the NT family's own wide-character names. A conversion
// with best-fit characters would name another file ("Łódź" as "Lodz"), so a
// name that the code page cannot hold is taken in its short form (8.3), or
// refused. Windows 95/98/Me name files in the code page already.
#include "platform_win32.h"

#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// GetVersion sets the high bit on Windows 95/98/Me, so a value below 0x80000000 means the NT
// family.
bool nt_family() { return ::GetVersion() < 0x80000000U; }

}  // namespace

bool exact_ansi_text(const wchar_t* wide, std::string& ansi) {
    ansi.clear();
    // An empty text is exact and needs no conversion.
    if (wide[0] == L'\0') {
        return true;
    }
    BOOL lossy = FALSE;
    // With length -1 the returned size counts the terminating null; lossy is set when a character
    // had to be replaced by the default character.
    const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy) {
        return false;
    }
    std::vector<char> buffer(static_cast<std::size_t>(size));
    lossy = FALSE;
    // The second call must fill exactly the size the first one reported, else the text is refused.
    if (::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, buffer.data(), size, nullptr, &lossy) !=
            size ||
        lossy) {
        return false;
    }
    ansi.assign(buffer.data());
    return true;
}

// Example: with longest 255, an exact name of 300 bytes fails the first test and is tried again in
// its short form.
bool ansi_path_of(const wchar_t* wide, std::size_t longest, std::string& ansi) {
    if (exact_ansi_text(wide, ansi) && ansi.size() <= longest) {
        return true;
    }
    using GetShortPathNameFunction = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);
    const auto short_path = system_function_as<GetShortPathNameFunction>("kernel32.dll", "GetShortPathNameW");
    if (short_path != nullptr) {
        // 32768 wide characters hold the longest path the NT family allows plus its terminator; a
        // result at or above the buffer size means the buffer was too small.
        std::vector<wchar_t> buffer(32768);
        const DWORD n = short_path(wide, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n > 0 && n < buffer.size() && exact_ansi_text(buffer.data(), ansi) && ansi.size() <= longest) {
            return true;
        }
    }
    // Cleared so that a failure leaves neither the long text nor a partial one behind.
    ansi.clear();
    return false;
}

bool own_module_path(std::size_t longest, std::string& path) {
    path.clear();
    using GetModuleFileNameFunction = DWORD(WINAPI*)(HMODULE, LPWSTR, DWORD);
    const auto module_name =
        nt_family() ? system_function_as<GetModuleFileNameFunction>("kernel32.dll", "GetModuleFileNameW") : nullptr;
    if (module_name == nullptr) {
        // Two bytes more than longest: GetModuleFileNameA cuts a longer name to the buffer size,
        // so every name over longest gives n above longest. Example: longest 255, buffer 257, a
        // 256-byte name gives n = 256 and is refused.
        std::vector<char> buffer(longest + 2);
        const DWORD n = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0 || n > longest) {
            return false;  // cut short, it would name another file
        }
        path.assign(buffer.data(), n);
        return true;
    }
    std::vector<wchar_t> wide(32768);
    const DWORD n = module_name(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
    return n > 0 && n < wide.size() && ansi_path_of(wide.data(), longest, path);
}

std::string ansi_path_problem(const wchar_t* wide, std::size_t longest) {
    std::string ansi;
    if (ansi_path_of(wide, longest, ansi)) {
        return {};
    }
    // Text that the code page holds exactly can only have failed for its length, short form
    // included.
    if (!exact_ansi_text(wide, ansi)) {
        return "has characters that the system's code page cannot hold";
    }
    return "is longer than " + std::to_string(longest) + " characters";
}

std::string own_module_path_problem(std::size_t longest) {
    std::string path;
    if (own_module_path(longest, path)) {
        return {};
    }
    using GetModuleFileNameFunction = DWORD(WINAPI*)(HMODULE, LPWSTR, DWORD);
    const auto module_name =
        nt_family() ? system_function_as<GetModuleFileNameFunction>("kernel32.dll", "GetModuleFileNameW") : nullptr;
    // Without the wide call own_module_path read the ANSI name, and length is the only limit it
    // checks there.
    if (module_name == nullptr) {
        return "is longer than " + std::to_string(longest) + " characters";
    }
    std::vector<wchar_t> wide(32768);
    const DWORD n = module_name(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
    if (n == 0 || n >= wide.size()) {
        return "cannot be read";
    }
    return ansi_path_problem(wide.data(), longest);
}

bool exact_arguments(int argc, char** argv, std::string& lossy) {
    using GetCommandLineFunction = LPWSTR(WINAPI*)();
    using CommandLineToArgvFunction = LPWSTR*(WINAPI*)(LPCWSTR, int*);
    const auto command_line =
        nt_family() ? system_function_as<GetCommandLineFunction>("kernel32.dll", "GetCommandLineW") : nullptr;
    const auto split = nt_family()
                           ? system_function_as<CommandLineToArgvFunction>("shell32.dll", "CommandLineToArgvW")
                           : nullptr;
    if (command_line == nullptr || split == nullptr) {
        return true;  // the arguments are in the code page already
    }
    int count = 0;
    // CommandLineToArgvW returns the whole array as one allocation, which the LocalFree below
    // releases.
    LPWSTR* wide = split(command_line(), &count);
    if (wide == nullptr) {
        return true;
    }
    bool exact = true;
    std::string text;
    // argv[0], the program name, is skipped; only as many arguments are checked as both lists
    // hold, and the first that the code page cannot hold ends the loop.
    for (int i = 1; i < argc && i < count && exact; ++i) {
        if (!exact_ansi_text(wide[i], text)) {
            // The runtime's own, already converted text of that argument is what the caller gets
            // to report.
            lossy = argv[i];
            exact = false;
        }
    }
    ::LocalFree(wide);
    return exact;
}

void exact_temp_variable() {
    using GetEnvironmentVariableFunction = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);
    const auto variable = nt_family() ? system_function_as<GetEnvironmentVariableFunction>(
                                            "kernel32.dll", "GetEnvironmentVariableW")
                                      : nullptr;
    if (variable == nullptr) {
        return;
    }
    std::vector<wchar_t> wide(32768);
    const DWORD n = variable(L"TEMP", wide.data(), static_cast<DWORD>(wide.size()));
    // A missing TEMP, or one too long for the buffer, is left untouched.
    if (n == 0 || n >= wide.size()) {
        return;
    }
    std::string ansi;
    // A TEMP the code page holds exactly stays as it is; otherwise ansi_path_of gets wide.size()
    // as its limit, so a short form of any length passes, and _putenv with an empty value removes
    // TEMP from the runtime's environment.
    if (exact_ansi_text(wide.data(), ansi)) {
        return;
    }
    // Its short form, else none at all: never a best-fit name of another folder.
    const std::string setting = ansi_path_of(wide.data(), wide.size(), ansi) ? "TEMP=" + ansi : "TEMP=";
    ::_putenv(setting.c_str());
}

}  // namespace platform
