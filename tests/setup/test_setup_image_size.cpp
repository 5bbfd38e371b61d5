// The setup image's size from its member's information line: a checked
// conversion that refuses what no setup image can be.
#include <gtest/gtest.h>

#include <string>

#include "setup_image_format.h"
#include "setup_image_size.h"

namespace {

TEST(SetupImageSize, ReadsTheSizeAndRefusesWhatNoImageCanBe) {
    // The largest accepted size and one past it bound the range from above.
    const std::string largest = std::to_string(setup_image_format::largest_image);
    const std::string beyond = std::to_string(setup_image_format::largest_image + 1);
    struct Case {
        std::string line;
        std::uint32_t bytes;  // 0: refused
        std::string problem;  // the start of the reason
    };
    const Case cases[] = {
        {"   196911     98212 (50%) 1a2b3c4d 01-02-2003 04:05 diskbldr.img", 196911, ""},
        {"196911", 196911, ""},
        {"\t   15 x", 15, ""},
        {largest + " x", static_cast<std::uint32_t>(setup_image_format::largest_image), ""},
        {"", 0, "the information line holds no size"},
        {"      ", 0, "the information line holds no size"},
        {"  diskbldr.img", 0, "the information line does not begin with a size"},
        {"  -196911 x", 0, "the information line does not begin with a size"},
        {"  +196911 x", 0, "the information line does not begin with a size"},
        {"  196911x", 0, "the information line does not begin with a size"},
        {"  14 x", 0, "the size is too small"},
        {"  0 x", 0, "the size is too small"},
        {"  " + beyond + " x", 0, "the size is larger than any setup image"},
        {"  4294967296 x", 0, "the size is larger than any setup image"},
        {"  99999999999999999999999 x", 0, "the size in the information line is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.line + "'");
        // Every case checks both fields: bytes is 0 whenever problem is set, and problem is null
        // whenever bytes is kept.
        const SetupImageSize size = setup_image_size(c.line);
        EXPECT_EQ(size.bytes, c.bytes);
        if (c.problem.empty()) {
            EXPECT_EQ(size.problem, nullptr);
        } else {
            ASSERT_NE(size.problem, nullptr);
            // Only the reason's start is fixed, so the message may add detail after it.
            EXPECT_EQ(std::string(size.problem).rfind(c.problem, 0), 0u) << size.problem;
        }
    }
}

}  // namespace
