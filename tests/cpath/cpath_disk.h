// What the path record tests against the disk need to know of the system
// they run on; each system's test_cpath_disk_<system>.cpp supplies it, and
// cpath_disk_cases.cpp holds the cases every system runs.
#pragma once

#include "cpath_fixture.h"

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>

namespace cpath_test {

struct CPathDisk {
    platform::PathStyle style;  // the records the program makes on this system
    char separator;
    // Sets or clears the file's hidden mark; null where the system has none.
    bool (*set_hidden)(const fs::path& file, bool hidden);
};

extern const CPathDisk cpath_disk;

// The scratch folder and the given levels below it, with the system's separator.
inline std::string in_scratch(const fs::path& scratch, std::initializer_list<const char*> levels) {
    std::string text = scratch.string();
    for (const char* level : levels) {
        text += cpath_disk.separator;
        text += level;
    }
    return text;
}

// An environment variable the test changes, put back as it was when the test
// ends, however it ends.
class KeptEnv {
public:
    explicit KeptEnv(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    ~KeptEnv() {
        if (saved_) {
            test_process::set_env(name_, *saved_);
        } else {
            test_process::unset_env(name_);
        }
    }
    KeptEnv(const KeptEnv&) = delete;
    KeptEnv& operator=(const KeptEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

}  // namespace cpath_test
