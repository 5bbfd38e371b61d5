// The program's own path and the time-zone bias, asked for by another file's
// static initialiser: whatever the order of initialisation, the answers are
// already the recorded ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform.h"

namespace {

const std::string path_seen_at_startup = platform::executable_path();
const std::int32_t bias_seen_at_startup = platform::timezone_bias();

TEST(PlatformStartup, AStaticInitialiserSeesThePathAndBias) {
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    ASSERT_GT(n, 0);
    EXPECT_EQ(path_seen_at_startup, std::string(buffer, static_cast<std::size_t>(n)));
    EXPECT_EQ(bias_seen_at_startup, platform::timezone_bias());
}

}  // namespace
