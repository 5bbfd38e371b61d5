/*
 * Reports failures: each report bumps a run-wide counter and cleans the message into a fixed-size
 * copy. It appends two dated lines to the log beside the executable or, failing that, to a log
 * under the user's state directory. It then always shows a modal box with the instructions,
 * message, line, module and count. The counter and the clock hook are the file's only shared
 * state.
 */
#include "err_report.h"
#include "platform_names.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::uint32_t report_count = 0;
ErrClock clock_source = nullptr;

constexpr std::size_t working_copy_size = 1024;  // terminator included

const char* const instructions[] = {
    "An application error has occurred.  PLEASE WRITE DOWN the bottom 3 lines",
    "of information and call a support technician to diagnose the issue.",
    "IT IS POSSIBLE that this error will be followed by more errors.",
};
const char* const closing_line = "Click the OK button to continue.";

// Success needs a clean close, so a buffered write that fails on flush counts as not logged.
bool append_log(const std::string& name, const char* message, std::int32_t line,
                const char* module) {
    // Whoever may write the program's folder must not make the user append
    // through a link to a file of their choosing, or hang on a FIFO.
    std::FILE* log = platform::open_for_append(name.c_str());
    if (log == nullptr) {
        return false;
    }
    const platform::LocalTime now = clock_source != nullptr ? clock_source() : platform::local_now();
    // The date is written month first, then day and four-digit year, each field zero-padded.
    std::fprintf(log, "%2.2d.%2.2d.%4.4d %2.2d:%2.2d:%2.2d:  Error :  %s at line %ld.\n",
                 now.month, now.day, now.year, now.hour, now.minute, now.second, message,
                 static_cast<long>(line));
    std::fprintf(log, "                      Module:  %s\n", module);
    return std::fclose(log) == 0;
}

}  // namespace

std::string err_log_name(const std::string& executable, platform::PathStyle style) {
    if (style == platform::PathStyle::windows) {
        // The last four characters go whatever they are: "TOOL.EXE" gives "TOOL.err", and a name
        // shorter than four characters gives just ".err".
        const std::size_t keep = executable.size() >= 4 ? executable.size() - 4 : 0;
        return executable.substr(0, keep) + ".err";
    }
    const std::size_t n = executable.size();
    // Only a lower-case ".exe" is replaced: both "tool.exe" and "tool" give "tool.err".
    if (n >= 4 && executable.compare(n - 4, 4, ".exe") == 0) {
        return executable.substr(0, n - 4) + ".err";
    }
    return executable + ".err";
}

std::string err_fallback_log_name(const std::string& executable) {
    if (platform::native_path_style() == platform::PathStyle::windows) {
        return {};
    }
    std::string base;
    // Only absolute settings count, so a relative XDG_STATE_HOME falls through to HOME.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.local/state";
    } else {
        return {};
    }
    // Creates each ancestor in turn, ignoring the results: "/home/u/.local/state" makes "/home",
    // "/home/u" and "/home/u/.local", then the whole path once find returns npos.
    for (std::size_t pos = 1; pos != std::string::npos;) {
        pos = base.find('/', pos + 1);
        platform::make_directory(base.substr(0, pos).c_str());
    }
    const std::string folder = base + "/quillon";
    // Only this directory's result decides whether there is a fallback at all.
    if (!platform::make_directory(folder.c_str())) {
        return {};
    }
    const std::string log = err_log_name(executable, platform::PathStyle::posix);
    const std::size_t slash = log.rfind('/');
    return folder + "/" + (slash == std::string::npos ? log : log.substr(slash + 1));
}

std::uint32_t err_report_count() { return report_count; }

void err_set_clock(ErrClock clock) { clock_source = clock; }

bool err_report(const char* module, std::int32_t line, const char* message) {
    // The count goes up before anything can fail, so the first box shows 1.
    ++report_count;
    if (module == nullptr) {
        module = "";
    }

    // Working copy, cut to fit, with every byte outside 0x20..0x80 made a full stop.
    char cleaned[working_copy_size];
    std::size_t length = message == nullptr ? 0 : std::strlen(message);
    // Cut to 1023 bytes so that the terminator still fits.
    if (length > working_copy_size - 1) {
        length = working_copy_size - 1;
    }
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(message[i]);
        // Bytes 0x20 through 0x80 pass unchanged, and everything else, tabs and newlines included,
        // becomes a dot.
        cleaned[i] = byte < 0x20 || byte > 0x80 ? '.' : static_cast<char>(byte);
    }
    cleaned[length] = '\0';

    bool logged = false;
    const std::string& executable = platform::executable_path();
    // With no known executable path, neither log is tried and the result is false.
    if (!executable.empty()) {
        const std::string log = err_log_name(executable, platform::native_path_style());
        logged = append_log(log, cleaned, line, module);
        if (!logged) {
            const std::string fallback = err_fallback_log_name(executable);
            logged = !fallback.empty() && append_log(fallback, cleaned, line, module);
        }
    }

    const std::string count = std::to_string(report_count);
    const std::string box = std::string(instructions[0]) + "\n" + instructions[1] + "\n" +
                            instructions[2] + "\n" + closing_line + "\n\nError:\t" + cleaned +
                            " at line " + std::to_string(line) + ".\nModule:\t" + module +
                            "\nCount :\t" + count + "\n";
    platform::message_box(box.c_str(), "Error", platform::mb_ok);
    return logged;
}

bool err_report(const char* module, std::int32_t line, const char* message, const char* cause) {
    // Without a cause the message goes through unchanged, with no empty parentheses.
    if (cause == nullptr) {
        return err_report(module, line, message);
    }
    // A null message becomes empty text, leaving just " (cause)".
    const std::string text = std::string(message == nullptr ? "" : message) + " (" + cause + ")";
    return err_report(module, line, text.c_str());
}
