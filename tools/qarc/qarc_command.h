// qarc, the vendor's command-line tool. Each command lives in its own
// qarc_<name>.cpp, which defines its entry and help text; the command table in
// qarc_commands.cpp names every command once.
#pragma once

#include <span>
#include <string>
#include <vector>

// A command's entry: the arguments after the command name in, the exit
// status (0 or 1) out.
using QarcEntry = int(const std::vector<std::string>& args);

struct QarcCommand {
    const char* name;
    const char* synopsis;  // one line: "decode BLOCK OUT"
    const char* help;      // the text of `qarc NAME --help`
    QarcEntry* run;
};

// Every command, in the order 'qarc --help' lists them.
std::span<const QarcCommand> qarc_commands();

// The commands' entries and help texts, each defined in its qarc_<name>.cpp.
QarcEntry qarc_run_compress, qarc_run_create, qarc_run_decode, qarc_run_extract, qarc_run_list, qarc_run_mkimage,
    qarc_run_probe, qarc_run_test, qarc_run_unimage, qarc_run_upgrade;
extern const char qarc_compress_help[], qarc_create_help[], qarc_decode_help[], qarc_extract_help[],
    qarc_list_help[], qarc_mkimage_help[], qarc_probe_help[], qarc_test_help[], qarc_unimage_help[],
    qarc_upgrade_help[];

// Prints "qarc: " + text on standard error and returns 1 (the failure status).
int qarc_fail(const std::string& text);

// True when args holds "--help" or "-h" before any "--".
bool qarc_wants_help(const std::vector<std::string>& args);
