// qarc, the vendor's command-line tool. Each command lives in its own
// qarc_<name>.cpp and registers itself with a QarcCommandRegistration.
#pragma once

#include <string>
#include <vector>

struct QarcCommand {
    const char* name;
    const char* synopsis;  // one line: "decode BLOCK OUT"
    const char* help;      // the text of `qarc NAME --help`
    // Arguments after the command name. Returns the exit status (0 or 1).
    int (*run)(const std::vector<std::string>& args);
};

struct QarcCommandRegistration {
    explicit QarcCommandRegistration(const QarcCommand& command);
};

// Prints "qarc: " + text on standard error and returns 1 (the failure status).
int qarc_fail(const std::string& text);

// True when args holds "--help" or "-h" before any "--".
bool qarc_wants_help(const std::vector<std::string>& args);
