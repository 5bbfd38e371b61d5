// qarc: builds, inspects and checks the compressed blocks, archives and setup
// images that the setup program carries.
#include "qarc_command.h"

#include "platform.h"

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdio>
#include <new>
#include <stdexcept>

namespace {

void print_usage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: qarc COMMAND [ARGUMENTS]\n"
                 "Builds and inspects the compressed blocks, archives and setup images\n"
                 "of Quillon Setup.\n\nCommands:\n");
    for (const auto& c : qarc_commands()) {
        std::fprintf(out, "  qarc %s\n", c.synopsis);
    }
    std::fprintf(out, "\n'qarc COMMAND --help' describes one command; 'qarc --version' shows the version.\n");
}

}  // namespace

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
#if defined(__GLIBC__)
    // Large buffers straight from the system and back to it: by default the
    // allocator raises this threshold after the first large buffer is freed
    // and then keeps every freed stretch's buffers, so that memory would
    // follow the number of stretches seen rather than those at work.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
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
    for (const auto& c : qarc_commands()) {
        if (name == c.name) {
            if (qarc_wants_help(args)) {
                std::fputs(c.help, stdout);
                return 0;
            }
            // Memory runs out as an exception; every output the command
            // holds is dropped on the way out, and the user gets a reason.
            try {
                return c.run(args);
            } catch (const std::bad_alloc&) {
                return qarc_fail(name + ": not enough memory");
            } catch (const std::length_error&) {
                return qarc_fail(name + ": not enough memory");
            }
        }
    }
    print_usage(stderr);
    return qarc_fail("unknown command '" + name + "'");
}
