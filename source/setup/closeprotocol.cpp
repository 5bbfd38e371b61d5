#include "closeprotocol.h"

bool CloseProtocol::building() const {
    return state_ == State::building || state_ == State::stop_asked || state_ == State::close_after_build;
}

bool CloseProtocol::stop_requested() const {
    return state_ == State::stop_asked || state_ == State::close_after_build;
}

void CloseProtocol::build_starting() {
    if (state_ == State::idle || state_ == State::building || state_ == State::stop_asked) {
        state_ = State::building;
    }
}

void CloseProtocol::stop() {
    if (state_ == State::building) {
        state_ = State::stop_asked;
    }
}

bool CloseProtocol::build_ended() {
    if (state_ == State::close_after_build) {
        state_ = State::closing;
        return true;
    }
    if (state_ != State::closing) {
        state_ = State::idle;
    }
    return false;
}

CloseProtocol::Request CloseProtocol::on_close_request(bool finish_shown) const {
    switch (state_) {
    case State::closing:
        return Request::close;
    case State::building:
        return Request::ask_stop;  // the window never closes during a build
    case State::idle:
    case State::stop_asked:
    case State::close_after_build:
        break;
    }
    if (finish_shown) {
        return Request::close;
    }
    // Asked already: the window closes when the build has returned.
    return state_ == State::close_after_build ? Request::stay : Request::ask_exit;
}

bool CloseProtocol::on_answer(Request asked, bool yes) {
    if (!yes) {
        return false;
    }
    if (asked == Request::ask_stop) {
        stop();
        return false;
    }
    if (asked != Request::ask_exit) {
        return asked == Request::close;
    }
    if (building()) {
        // The stopping build still holds the drive and the archive: close
        // once it has returned, not under its feet.
        state_ = State::close_after_build;
        return false;
    }
    return true;
}
