/*
 * Tests the platform's replaceable hooks. With no message box sink installed, message_box answers
 * OK to an OK box and No to a yes/no box. A ScopedSeam installs a hook through the setter it is
 * given and puts the earlier one back when it leaves scope; given a third value, it restores that
 * value instead. The message pump and the time zone bias are checked the same way.
 */
#include "platform.h"

#include <gtest/gtest.h>

TEST(PlatformHooks, MessageBoxWithoutSinkAnswersSafely) {
    platform::set_message_box_sink(nullptr);
    EXPECT_EQ(platform::message_box("text", "Error", platform::mb_ok), platform::id_ok);
    EXPECT_EQ(platform::message_box("Stop?", "Confirm", platform::mb_yesno), platform::id_no);
    // Static so that the captureless lambda below can count without capturing.
    static int pumped = 0;
    {
        const platform::ScopedSeam<platform::MessagePump> pump(platform::set_message_pump, [] { ++pumped; });
        platform::dispatch_pending_messages();
    }
    // Outside the seam's scope the lambda is gone, so this call leaves pumped at 1.
    platform::dispatch_pending_messages();
    EXPECT_EQ(pumped, 1);
}

// A test's seam holds for its scope only; a pinned value returns to the one
// given for the end.
TEST(PlatformHooks, AScopedSeamPutsTheSystemsOwnBack) {
    static int asked = 0;
    {
        const platform::ScopedSeam<platform::MessageBoxSink> sink(
            platform::set_message_box_sink, [](const char*, const char*, unsigned) {
                ++asked;
                return platform::id_yes;
            });
        EXPECT_NE(platform::current_message_box_sink(), nullptr);
        EXPECT_EQ(platform::message_box("Stop?", "Confirm", platform::mb_yesno), platform::id_yes);
    }
    EXPECT_EQ(platform::current_message_box_sink(), nullptr);
    EXPECT_EQ(platform::message_box("Stop?", "Confirm", platform::mb_yesno), platform::id_no);
    EXPECT_EQ(asked, 1);

    const std::int32_t bias = platform::timezone_bias();
    {
        // The third argument is the value put back at the end of the scope, which here is the bias
        // read just before.
        const platform::ScopedSeam<std::int32_t> pinned(platform::set_timezone_bias, bias + 3600, bias);
        EXPECT_EQ(platform::timezone_bias(), bias + 3600);
    }
    EXPECT_EQ(platform::timezone_bias(), bias);
}
