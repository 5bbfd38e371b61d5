// Runs the qarc tool of this build from the archive tests, its output and
// error streams captured in files under a scratch directory.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "archive_fixture.h"

namespace archive_test {

struct QarcRun {
    int status;
    std::string out;
    std::string err;
};

// Runs `before` followed by qarc with arguments in the shell, the streams
// kept in scratch. A run the shell could not finish has status -1.
inline QarcRun run_qarc(const fs::path& scratch, const std::string& before, const std::string& arguments) {
    const fs::path out = scratch / "stdout.txt";
    const fs::path err = scratch / "stderr.txt";
    const std::string command = before + "'" + std::string(QUILLON_BINARY_DIR) + "/tools/qarc/qarc' " + arguments +
                                " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    const Bytes o = read_bytes(out);
    const Bytes e = read_bytes(err);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(o.begin(), o.end()), std::string(e.begin(), e.end())};
}

inline std::string shell_quoted(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace archive_test
