// What every window view shares: the platform layer's hooks installed through
// one object for the view's life, and event handlers whose exceptions are
// shown and stop before the window system's code.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_view.h"
#include "platform.h"
#include "wizard_view.h"

namespace wizard_test {
namespace {

using Journal = std::vector<std::string>;

TEST(ViewPlatformHooks, BoxesAndPumpGoToTheViewWhileTheHooksLiveAndComeBackAfter) {
    FakeView outer_view;
    FakeView inner_view;
    const platform::MessageBoxSink before = platform::current_message_box_sink();
    {
        ViewPlatformHooks outer(outer_view);
        EXPECT_EQ(platform::message_box("Dir is too large.", "Error", platform::mb_ok), platform::id_ok);
        platform::dispatch_pending_messages();
        EXPECT_EQ(outer_view.journal, (Journal{"box Error: Dir is too large."}));
        EXPECT_EQ(outer_view.dispatches, 1);
        {
            ViewPlatformHooks inner(inner_view);
            inner_view.answers.push_back(platform::id_yes);
            EXPECT_EQ(platform::message_box("Replace it?", "Question", platform::mb_yesno), platform::id_yes);
            platform::dispatch_pending_messages();
            EXPECT_EQ(inner_view.journal, (Journal{"box Question: Replace it?"}));
            EXPECT_EQ(inner_view.dispatches, 1);
        }
        // The inner hooks gone, the outer view has them again.
        platform::message_box("Again.", "Error", platform::mb_ok);
        platform::dispatch_pending_messages();
        EXPECT_EQ(outer_view.journal, (Journal{"box Error: Dir is too large.", "box Error: Again."}));
        EXPECT_EQ(outer_view.dispatches, 2);
        EXPECT_EQ(inner_view.dispatches, 1);
    }
    EXPECT_EQ(platform::current_message_box_sink(), before);
    platform::dispatch_pending_messages();  // no view's pump any more
    EXPECT_EQ(outer_view.dispatches, 2);
    EXPECT_EQ(inner_view.dispatches, 1);
}

TEST(RunEventHandler, WhatEscapesAHandlerIsShownAndGoesNoFurther) {
    struct NotStandard {};
    const struct {
        const char* what;
        std::function<int()> handler;
        int result;
        Journal shown;
    } cases[] = {
        {"a handler that returns", [] { return 7; }, 7, {}},
        {"a standard exception", []() -> int { throw std::runtime_error("out of luck"); }, -1,
         {"exception: out of luck"}},
        {"no memory", []() -> int { throw std::bad_alloc(); }, -1, {std::string("exception: ") + std::bad_alloc().what()}},
        {"an exception of no standard type", []() -> int { throw NotStandard{}; }, -1,
         {std::string("exception: ") + text_unknown_exception}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeView view;
        EXPECT_EQ(run_event_handler(&view, -1, c.handler), c.result);
        EXPECT_EQ(view.journal, c.shown);
    }
    // Without a view to show it on, it is dropped: it still goes no further.
    EXPECT_EQ(run_event_handler(static_cast<WizardView*>(nullptr), false,
                                []() -> bool { throw std::runtime_error("nobody sees this"); }),
              false);
}

}  // namespace
}  // namespace wizard_test
