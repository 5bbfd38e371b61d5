// The window-system hooks are the same on every OS: a GUI installs them.
#include "platform.h"

#include <cstdio>

namespace platform {
namespace {
MessageBoxSink message_box_sink = nullptr;
MessagePump message_pump = nullptr;
}  // namespace

void set_message_box_sink(MessageBoxSink sink) { message_box_sink = sink; }
MessageBoxSink current_message_box_sink() { return message_box_sink; }

int message_box(const char* text, const char* caption, unsigned flags) {
    if (message_box_sink != nullptr) {
        return message_box_sink(text, caption, flags);
    }
    std::fprintf(stderr, "[%s]\n%s\n", caption, text);
    std::fflush(stderr);
    return (flags & mb_yesno) == mb_yesno ? id_no : id_ok;
}

void set_message_pump(MessagePump pump) { message_pump = pump; }

void dispatch_pending_messages() {
    if (message_pump != nullptr) {
        message_pump();
    }
}

}  // namespace platform
