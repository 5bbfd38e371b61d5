// What the wizard's logic needs of a window toolkit. A toolkit builds the
// window from the form description, sends the window's events to a
// WizardEvents object, and lets the logic read and change its controls by
// their Control identifiers. Nothing here names a toolkit type, so the Qt view,
// the Win32 view, the console of the unattended mode and the tests' fake all
// drive the same TFMainform.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "form_description.h"

// The window's events, as the toolkit delivers them.
class WizardEvents {
public:
    virtual ~WizardEvents() = default;
    virtual void FormShow() = 0;
    // Every close request (close box, system menu, Esc, BCancel, page 5) asks
    // here; the window closes only when can_close comes back true.
    virtual void FormCloseQuery(bool& can_close) = 0;
    virtual void BNextClick() = 0;
    virtual void BBackClick() = 0;
    virtual void BCancelClick() = 0;
    // News of the system's diskette drives, which the wizard itself follows.
    // A toolkit that can wait on a descriptor in its loop asks once for the
    // one to wait on (-1: none; the drive list is still filled anew each time
    // its page is shown) and calls DriveNews each time it turns readable.
    virtual std::intptr_t WatchDrives() { return -1; }
    virtual void DriveNews() {}
};

class WizardView {
public:
    virtual ~WizardView() = default;

    // ---- The application ----------------------------------------------------
    virtual void set_application_title(const std::string& title) = 0;
    virtual std::string application_title() const = 0;
    // Builds the window from its description; its events go to events.
    virtual void create_window(const FormDescription& form, WizardEvents& events) = 0;
    // Shows the window (FormShow runs) and runs the message loop until it closes.
    virtual void run() = 0;
    // Handles the messages waiting for the window, then returns.
    virtual void dispatch_pending_messages() = 0;
    // A modal box owned by the window; returns the button pressed
    // (platform::id_ok, id_yes, id_no).
    virtual int message_box(const std::string& text, const std::string& caption, unsigned flags) = 0;
    // A track of the setup image did not decode to a whole track. The window
    // has no words of its own for it: "Error Decompressing." on standard output.
    virtual void decoding_failed();
    // The toolkit's standard display of an exception that escaped the entry
    // or an event handler.
    virtual void show_exception(const std::exception& error) = 0;
    // A box of the program's libraries (the error reporter's, through
    // platform::message_box): by default one owned by the window, as
    // message_box shows it.
    virtual int library_message_box(const std::string& text, const std::string& caption, unsigned flags) {
        return message_box(text, caption, flags);
    }
    // A close request, as the close box makes one: the close query decides.
    virtual void request_close() = 0;
    // The standard save dialog for a diskette image, overwrite confirmed.
    // False when the user cancels; path holds the suggestion on entry. It
    // offers the image_file_types, and the name it hands back ends in the
    // chosen type's extension unless it ends in another type's.
    virtual bool choose_image_file(std::string& path) = 0;
    // The longest time between the two clicks of a double-click, in
    // milliseconds (0: the view has no pointer).
    virtual int double_click_ms() const { return 0; }
    // A monotonic clock in milliseconds.
    virtual std::int64_t now_ms() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // ---- The window and its controls ---------------------------------------
    virtual void set_window_caption(const std::string& caption) = 0;
    virtual void set_caption(Control control, const std::string& text) = 0;
    // The caption as set, with its '&' accelerator marks.
    virtual std::string caption(Control control) const = 0;
    virtual void set_enabled(Control control, bool enabled) = 0;
    virtual bool enabled(Control control) const = 0;
    virtual void set_visible(Control control, bool visible) = 0;
    virtual bool visible(Control control) const = 0;
    virtual bool checked(Control control) const = 0;
    virtual void set_focus(Control control) = 0;
    // Progress bars: the position within the bar's range.
    virtual void set_position(Control control, int position) = 0;
    // Progress bars: the bar's colour (COLORREF), as the set-bar-colour
    // message sets it.
    virtual void set_bar_colour(Control control, std::uint32_t colour) = 0;
    virtual std::uint8_t font_style(Control control) const = 0;
    virtual void set_font_style(Control control, std::uint8_t style) = 0;
    // Drop-down lists: replaces the entries; afterwards no entry is selected.
    virtual void set_items(Control control, const std::vector<std::string>& items) = 0;
    // Drop-down lists: the selected entry (by index; -1 for none) and its text
    // ("" when none).
    virtual void select_item(Control control, int index) = 0;
    virtual std::string selected_text(Control control) const = 0;
};

// While it lives, the platform layer's hooks go through one view: its boxes
// (the error reporter's) to library_message_box, and the message pump of
// long work (the file checksum) to dispatch_pending_messages. Each window
// view holds one for its whole life, made last and gone first; the hooks
// installed before come back when it goes.
class ViewPlatformHooks {
public:
    explicit ViewPlatformHooks(WizardView& view);
    ~ViewPlatformHooks();
    ViewPlatformHooks(const ViewPlatformHooks&) = delete;
    ViewPlatformHooks& operator=(const ViewPlatformHooks&) = delete;

private:
    WizardView* previous_view_;
    int (*previous_sink_)(const char*, const char*, unsigned);
};

// What an escaped exception of no standard type shows.
constexpr const char* text_unknown_exception = "An unexpected error occurred.";

// Shows the exception being handled (call it inside a catch block) in view's
// standard box; nothing escapes, not even a failure to show it.
void show_escaped_exception(WizardView* view) noexcept;

// Runs one event handler for the window system's loop. An exception must not
// unwind through the window system's own code: one that escapes the handler
// is shown in the view's standard box, the program goes on, and the window
// system gets on_exception back.
template <typename Result, typename Handler>
Result run_event_handler(WizardView* view, Result on_exception, Handler&& handler) noexcept {
    try {
        return std::forward<Handler>(handler)();
    } catch (...) {
        show_escaped_exception(view);
    }
    return on_exception;
}
