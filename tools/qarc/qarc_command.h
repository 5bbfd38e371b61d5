// qarc, the vendor's command-line tool. Each command lives in its own
// qarc_<name>.cpp, which defines its entry and help text; the command table in
// qarc_commands.cpp names every command once.
#pragma once

#include <span>
#include <string>
#include <vector>

struct QarcCommand {
    const char* name;
    const char* synopsis;  // one line: "decode BLOCK OUT"
    const char* help;      // the text of `qarc NAME --help`
    // Arguments after the command name. Returns the exit status (0 or 1).
    int (*run)(const std::vector<std::string>& args);
};

// Every command, in the order 'qarc --help' lists them.
std::span<const QarcCommand> qarc_commands();

// The commands' entries and help texts, each defined in its qarc_<name>.cpp.
int qarc_run_compress(const std::vector<std::string>& args);
extern const char qarc_compress_help[];
int qarc_run_create(const std::vector<std::string>& args);
extern const char qarc_create_help[];
int qarc_run_decode(const std::vector<std::string>& args);
extern const char qarc_decode_help[];
int qarc_run_extract(const std::vector<std::string>& args);
extern const char qarc_extract_help[];
int qarc_run_list(const std::vector<std::string>& args);
extern const char qarc_list_help[];
int qarc_run_mkimage(const std::vector<std::string>& args);
extern const char qarc_mkimage_help[];
int qarc_run_probe(const std::vector<std::string>& args);
extern const char qarc_probe_help[];
int qarc_run_test(const std::vector<std::string>& args);
extern const char qarc_test_help[];
int qarc_run_unimage(const std::vector<std::string>& args);
extern const char qarc_unimage_help[];
int qarc_run_upgrade(const std::vector<std::string>& args);
extern const char qarc_upgrade_help[];

// Prints "qarc: " + text on standard error and returns 1 (the failure status).
int qarc_fail(const std::string& text);

// True when args holds "--help" or "-h" before any "--".
bool qarc_wants_help(const std::vector<std::string>& args);
