// Entry of the test programs that run on recorded devices: the program starts
// itself again under umockdev's preload library unless it already runs
// under it, then runs its tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* preload_library = "libumockdev-preload.so.0";

void append(const char* variable, const std::string& value, const char* separator) {
    const char* current = std::getenv(variable);
    std::string joined = value;
    if (current != nullptr && current[0] != '\0') {
        joined = std::string(current) + separator + value;
    }
    ::setenv(variable, joined.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload == nullptr || std::strstr(preload, preload_library) == nullptr) {
        std::string first = preload_library;
        if (preload != nullptr && preload[0] != '\0') {
            first += std::string(":") + preload;
        }
        ::setenv("LD_PRELOAD", first.c_str(), 1);
        // Under the address sanitizer the preload library comes before its
        // runtime, which it accepts when told.
        append("ASAN_OPTIONS", "verify_asan_link_order=0", ":");
        ::execv("/proc/self/exe", argv);
        std::perror("starting again under umockdev");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
