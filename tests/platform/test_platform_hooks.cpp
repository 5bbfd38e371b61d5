#include "platform.h"

#include <gtest/gtest.h>

TEST(PlatformHooks, MessageBoxWithoutSinkAnswersSafely) {
    platform::set_message_box_sink(nullptr);
    EXPECT_EQ(platform::message_box("text", "Error", platform::mb_ok), platform::id_ok);
    EXPECT_EQ(platform::message_box("Stop?", "Confirm", platform::mb_yesno), platform::id_no);
    static int pumped = 0;
    platform::set_message_pump([] { ++pumped; });
    platform::dispatch_pending_messages();
    platform::set_message_pump(nullptr);
    platform::dispatch_pending_messages();
    EXPECT_EQ(pumped, 1);
}
