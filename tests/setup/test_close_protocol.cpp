// The close protocol on its own: every state's answer to a close request,
// and the transitions the questions' answers and the build make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "closeprotocol.h"

namespace {

using State = CloseProtocol::State;
using Request = CloseProtocol::Request;

// How each state is reached from a fresh protocol.
CloseProtocol reach(State state) {
    CloseProtocol close;
    if (state == State::idle) {
        return close;
    }
    // Each state is reached by one chain from idle: start a build, ask to stop, confirm exit, end
    // the build; every later state passes through all the earlier ones.
    close.build_starting();
    if (state == State::building) {
        return close;
    }
    close.stop();
    if (state == State::stop_asked) {
        return close;
    }
    // Confirming exit while a build is still running does not close yet; the protocol waits for
    // the build to end.
    EXPECT_FALSE(close.on_answer(Request::ask_exit, true));
    if (state == State::close_after_build) {
        return close;
    }
    // The build's end is what finally closes once exit has been confirmed.
    EXPECT_TRUE(close.build_ended());
    return close;
}

constexpr State all_states[] = {State::idle, State::building, State::stop_asked, State::close_after_build,
                                State::closing};

TEST(CloseProtocol, EachStateIsReachedAndSaysWhetherABuildIsOnTheStack) {
    struct Case {
        State state;
        bool building;
        bool stop_requested;
    };
    const Case cases[] = {
        {State::idle, false, false},
        {State::building, true, false},
        {State::stop_asked, true, true},
        {State::close_after_build, true, true},
        {State::closing, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        const CloseProtocol close = reach(c.state);
        EXPECT_EQ(close.state(), c.state);
        // A build is on the stack in building and in both states that are still waiting for a stop
        // to take effect.
        EXPECT_EQ(close.building(), c.building);
        EXPECT_EQ(close.stop_requested(), c.stop_requested);
    }
}

TEST(CloseProtocol, ACloseRequestAsksWhatItsStateCallsFor) {
    struct Case {
        State state;
        Request without_finish;
        Request with_finish;  // Next reads "&Finish"
    };
    const Case cases[] = {
        {State::idle, Request::ask_exit, Request::close},
        {State::building, Request::ask_stop, Request::ask_stop},  // never closes during a build
        {State::stop_asked, Request::ask_exit, Request::close},
        {State::close_after_build, Request::stay, Request::close},
        {State::closing, Request::close, Request::close},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        const CloseProtocol close = reach(c.state);
        // on_close_request is called on a const object, so asking twice in the same state gives
        // two independent answers.
        EXPECT_EQ(close.on_close_request(false), c.without_finish);
        EXPECT_EQ(close.on_close_request(true), c.with_finish);
    }
}

TEST(CloseProtocol, AnswersMoveItAsTheQuestionsSay) {
    struct Case {
        State from;
        Request asked;
        bool yes;
        bool closes;
        State to;
    };
    // Only idle with exit confirmed closes at once; in every other case an answer either moves the
    // state or, where a nested question already moved it, changes nothing.
    const Case cases[] = {
        {State::idle, Request::ask_exit, true, true, State::idle},
        {State::idle, Request::ask_exit, false, false, State::idle},
        {State::building, Request::ask_stop, true, false, State::stop_asked},
        {State::building, Request::ask_stop, false, false, State::building},
        {State::stop_asked, Request::ask_exit, true, false, State::close_after_build},
        {State::stop_asked, Request::ask_exit, false, false, State::stop_asked},
        // A question answered after a nested one already moved the state on.
        {State::stop_asked, Request::ask_stop, true, false, State::stop_asked},
        {State::close_after_build, Request::ask_exit, true, false, State::close_after_build},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.from) << " " << static_cast<int>(c.asked) << " "
                                        << c.yes);
        CloseProtocol close = reach(c.from);
        EXPECT_EQ(close.on_answer(c.asked, c.yes), c.closes);
        EXPECT_EQ(close.state(), c.to);
    }
}

TEST(CloseProtocol, TheBuildsStartAndEndMoveIt) {
    struct Case {
        State from;
        State after_start;
        State after_end;
        bool end_closes;
    };
    const Case cases[] = {
        {State::idle, State::building, State::idle, false},
        {State::building, State::building, State::idle, false},
        {State::stop_asked, State::building, State::idle, false},  // a build started again starts afresh
        {State::close_after_build, State::close_after_build, State::closing, true},  // the confirmed close stays
        {State::closing, State::closing, State::closing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.from));
        CloseProtocol close = reach(c.from);
        // Starting a build resets building and stop_asked to building, while close_after_build and
        // closing keep their state.
        close.build_starting();
        EXPECT_EQ(close.state(), c.after_start);
        // A second object is used so that the build's end is measured from the reached state
        // itself, not from the state after build_starting.
        CloseProtocol ended = reach(c.from);
        // Only close_after_build ends in closing and reports true; closing stays closing and every
        // other state returns to idle.
        EXPECT_EQ(ended.build_ended(), c.end_closes);
        EXPECT_EQ(ended.state(), c.after_end);
    }
    // A stop means nothing without a build.
    for (const State state : all_states) {
        if (state == State::building) {
            continue;
        }
        CloseProtocol close = reach(state);
        close.stop();
        EXPECT_EQ(close.state(), state);
    }
}

}  // namespace
