// CloseProtocol: what a close request of the wizard's window does while a
// disk build may be on the stack. The build dispatches the window's messages
// once per cylinder, so a close request can arrive in the middle of it; the
// window must never close under the build's feet, only ask it to stop and,
// once the user has also confirmed leaving, close when it has returned.
//
//   idle               --build starts-->                   building
//   building           --"Stop creating disk?" yes-->      stop_asked
//   stop_asked         --"Are you sure you wish exit?" yes--> close_after_build
//   building, stop_asked --build returns-->                idle
//   close_after_build  --build returns-->                  closing
//   idle               --"Are you sure you wish exit?" yes--> the window closes
//   closing            --any close request-->              the window closes
//
// The Finish button's caption closes at once in every state but building.
#pragma once

class CloseProtocol {
public:
    enum class State {
        idle,               // no build: a close request asks "Are you sure you wish exit?"
        building,           // a close request asks "Stop creating disk?"
        stop_asked,         // the build ends at its next check; leaving may still be confirmed
        close_after_build,  // leaving confirmed: the window closes once the build has returned
        closing,            // the build has returned: every close request closes
    };

    // What a close request does now.
    enum class Request {
        close,      // the window closes without a question
        stay,       // the window stays without a question
        ask_stop,   // "Stop creating disk?"
        ask_exit,   // "Are you sure you wish exit?"
    };

    State state() const { return state_; }
    // True from the build's start until it has returned.
    bool building() const;
    // True once the user asked the running build to stop.
    bool stop_requested() const;

    // A build begins (also when it begins again right after its page was
    // painted). A close the user has confirmed is never forgotten.
    void build_starting();
    // The running build is to stop at its next check (the user's yes, or an
    // interrupt of the unattended mode).
    void stop();
    // The build has returned, having released what it held. True when the
    // window is now to close.
    bool build_ended();

    // A close request: what to do, given whether Next reads "&Finish".
    Request on_close_request(bool finish_shown) const;
    // The answer to the question asked for request; true when the window
    // closes now.
    bool on_answer(Request asked, bool yes);

private:
    State state_ = State::idle;
};
