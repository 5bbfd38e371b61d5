// qarc: builds, inspects and checks the compressed blocks, archives and setup
// images that the setup program carries.
#include "qarc_command.h"

#include "platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

std::vector<QarcCommand>& commands() {
    static std::vector<QarcCommand> table;
    return table;
}

void print_usage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: qarc COMMAND [ARGUMENTS]\n"
                 "Builds and inspects the compressed blocks, archives and setup images\n"
                 "of Quillon Setup.\n\nCommands:\n");
    auto sorted = commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const QarcCommand& a, const QarcCommand& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const auto& c : sorted) {
        std::fprintf(out, "  qarc %s\n", c.synopsis);
    }
    std::fprintf(out, "\n'qarc COMMAND --help' describes one command; 'qarc --version' shows the version.\n");
}

}  // namespace

QarcCommandRegistration::QarcCommandRegistration(const QarcCommand& command) {
    commands().push_back(command);
}

int qarc_fail(const std::string& text) {
    std::fprintf(stderr, "qarc: %s\n", text.c_str());
    return 1;
}

bool qarc_wants_help(const std::vector<std::string>& args) {
    // After "--" the arguments are names, whatever they look like.
    const auto end = std::find(args.begin(), args.end(), std::string("--"));
    return std::any_of(args.begin(), end, [](const std::string& a) { return a == "--help" || a == "-h"; });
}

namespace {
int no_box(const char*, const char*, unsigned flags) {
    return (flags & platform::mb_yesno) == platform::mb_yesno ? platform::id_no : platform::id_ok;
}
}  // namespace

int main(int argc, char** argv) {
    // The setup program's reporter shows a box and keeps a log beside the
    // executable; a command-line tool reports on standard error only, and
    // every command names its own failures there.
    platform::set_message_box_sink(no_box);
    platform::set_executable_path("");
    if (argc < 2) {
        print_usage(stderr);
        return 1;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        print_usage(stdout);
        return 0;
    }
    if (name == "--version") {
        std::printf("qarc (Quillon Setup) %s\n", QUILLON_VERSION);
        return 0;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& c : commands()) {
        if (name == c.name) {
            if (qarc_wants_help(args)) {
                std::fputs(c.help, stdout);
                return 0;
            }
            return c.run(args);
        }
    }
    print_usage(stderr);
    return qarc_fail("unknown command '" + name + "'");
}
