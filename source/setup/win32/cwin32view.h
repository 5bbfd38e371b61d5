// The wizard's window in plain Win32: built from the form description,
// driving TFMainform through the WizardView interface like every other view.
// While it lives, the platform layer's message boxes and message pump go
// through it (ViewPlatformHooks).
#pragma once

#include <windows.h>

#include <array>
#include <map>
#include <string>
#include <vector>
#include <tuple>

#include "wizard_view.h"

class CWin32View final : public WizardView {
public:
    explicit CWin32View(HINSTANCE instance);
    ~CWin32View() override;
    CWin32View(const CWin32View&) = delete;
    CWin32View& operator=(const CWin32View&) = delete;

    void set_application_title(const std::string& title) override;
    std::string application_title() const override;
    void create_window(const FormDescription& form, WizardEvents& events) override;
    void run() override;
    void dispatch_pending_messages() override;
    int message_box(const std::string& text, const std::string& caption, unsigned flags) override;
    void show_exception(const std::exception& error) override;
    // The error reporter's box has no owner window.
    int library_message_box(const std::string& text, const std::string& caption, unsigned flags) override;
    void request_close() override;
    bool choose_image_file(std::string& path) override;
    int double_click_ms() const override;

    void set_window_caption(const std::string& caption) override;
    void set_caption(Control control, const std::string& text) override;
    std::string caption(Control control) const override;
    void set_enabled(Control control, bool enabled) override;
    bool enabled(Control control) const override;
    void set_visible(Control control, bool visible) override;
    bool visible(Control control) const override;
    bool checked(Control control) const override;
    void set_focus(Control control) override;
    void set_position(Control control, int position) override;
    void set_bar_colour(Control control, std::uint32_t colour) override;
    std::uint8_t font_style(Control control) const override;
    void set_font_style(Control control, std::uint8_t style) override;
    void set_items(Control control, const std::vector<std::string>& items) override;
    void select_item(Control control, int index) override;
    std::string selected_text(Control control) const override;

    HWND window() const { return window_; }
    HWND control_window(Control control) const { return controls_[index(control)]; }

private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    static LRESULT CALLBACK panel_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    // The window's and its panels' messages; an exception that escapes
    // them is shown and stops at the procedures above (run_event_handler).
    LRESULT handle(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT handle_panel(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT colour_of(HWND control, HDC dc);
    void create_control(const ControlDescription& d);
    HFONT font(const FontDescription& description);
    HBRUSH brush(std::uint32_t colour);
    bool take_dialog_message(MSG& message);
    void close_query();
    // The window is no dialog box, so the dialog manager's focus moves come
    // here: focus to target (or the next tab stop after the focused control,
    // backwards when previous is set), and the default-button border to the
    // focused push button, else to BNext.
    void move_focus(HWND target);
    void next_tab_stop(bool previous);
    bool is_tab_stop(HWND control) const;  // in the description: radio buttons, the list, the buttons
    void mark_default_button(HWND focused);
    HWND usable_focus(HWND wanted) const;
    // A COLORREF from the description, with the system's colours resolved.
    static std::uint32_t actual_colour(std::uint32_t colour);
    void fit_list_width(Control control);
    static std::size_t index(Control control) { return static_cast<std::size_t>(control); }
    // Design pixels (96 dots per inch) in the screen's pixels.
    int scaled(int pixels) const { return ::MulDiv(pixels, dpi_, 96); }

    HINSTANCE instance_;
    const FormDescription* form_ = nullptr;
    FormRules rules_{};  // derived from form_
    WizardEvents* events_ = nullptr;
    HWND window_ = nullptr;
    std::string title_;
    std::array<HWND, control_count> controls_{};
    std::array<std::string, control_count> captions_{};
    std::array<bool, control_count> visible_{};
    std::array<std::uint8_t, control_count> styles_{};
    std::map<std::tuple<std::string, int, std::uint8_t>, HFONT> fonts_;
    std::map<std::uint32_t, HBRUSH> brushes_;
    HBITMAP banner_ = nullptr;
    int dpi_ = 96;
    bool closed_ = false;
    // The control that has, or gets back, the keyboard focus when the window
    // is active: kept while a message box or the save dialog has it.
    HWND focus_ = nullptr;
    // Test-only: milliseconds each dispatch keeps handling messages.
    int pump_delay_ms_ = 0;
    ViewPlatformHooks hooks_{*this};  // last: installed once the view is whole
};
