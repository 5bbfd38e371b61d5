/*
 * Routes the platform layer's message boxes and its message pumping to a WizardView while a
 * ViewPlatformHooks object lives. The constructor saves the previous view and sink before
 * installing its own. The destructor puts them back, so nested hooks unwind in reverse order of
 * construction.
 */
#include "platform.h"
#include "wizard_view.h"

namespace {

// The view the hooks lead to: the platform layer's hooks are plain functions.
WizardView* hooked_view = nullptr;

int view_message_box(const char* text, const char* caption, unsigned flags) {
    return hooked_view->library_message_box(text != nullptr ? text : "", caption != nullptr ? caption : "", flags);
}

void view_message_pump() {
    hooked_view->dispatch_pending_messages();
}

}  // namespace

ViewPlatformHooks::ViewPlatformHooks(WizardView& view)
    : previous_view_(hooked_view), previous_sink_(platform::current_message_box_sink()) {
    hooked_view = &view;
    platform::set_message_box_sink(&view_message_box);
    platform::set_message_pump(&view_message_pump);
}

ViewPlatformHooks::~ViewPlatformHooks() {
    hooked_view = previous_view_;
    platform::set_message_box_sink(previous_sink_);
    platform::set_message_pump(previous_view_ != nullptr ? &view_message_pump : nullptr);
}
