// The wizard's window on Qt 6 Widgets: built from the form description, its
// events passed to the wizard's logic, its controls read and changed by their
// Control identifiers. Needs a QApplication for its whole life; while it
// lives, the platform layer's message boxes and message pump go through it
// (ViewPlatformHooks).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "form_description.h"
#include "qt_fonts.h"
#include "wizard_view.h"

class GroupWidget;
class QSocketNotifier;
class QWidget;
class WizardWindow;

// Accessible names of the parts that have no text of their own.
constexpr const char* accessible_banner = "Quillon banner";
constexpr const char* accessible_progress = "Diskette build progress";
constexpr const char* accessible_choices = "What do you wish to do?";

// Test-only: milliseconds the window keeps handling its messages at each
// dispatch, so that a test can watch a build that would finish too fast.
constexpr const char* test_pump_delay_variable = "QUILLON_TEST_PUMP_DELAY_MS";

class QtWizardView final : public WizardView {
public:
    QtWizardView();
    ~QtWizardView() override;
    QtWizardView(const QtWizardView&) = delete;
    QtWizardView& operator=(const QtWizardView&) = delete;

    void set_application_title(const std::string& title) override;
    std::string application_title() const override;
    void create_window(const FormDescription& form, WizardEvents& events) override;
    void run() override;
    void dispatch_pending_messages() override;
    int message_box(const std::string& text, const std::string& caption, unsigned flags) override;
    void show_exception(const std::exception& error) override;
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

    // The window (null before create_window) and the widget of each control.
    QWidget* window() const;
    QWidget* widget(Control control) const;
    // The font a control's text is drawn in.
    const ControlFont& control_font(Control control) const;

private:
    void create_control(const ControlDescription& description);
    void apply_font(Control control);
    void set_tab_order();
    void fit_list_width(Control control);
    void watch_drives(WizardEvents& events);

    std::unique_ptr<WizardWindow> window_;
    const FormDescription* form_ = nullptr;
    FormRules rules_{};  // derived from form_
    std::array<QWidget*, control_count> widgets_{};
    std::map<Control, GroupWidget*> groups_;  // the radio buttons' group of each parent
    std::array<std::uint8_t, control_count> styles_{};
    std::array<ControlFont, control_count> fonts_{};
    std::string title_;
    int pump_delay_ms_ = 0;
    // The wizard's drive news, delivered on the window's loop.
    QSocketNotifier* drive_notifier_ = nullptr;  // owned by the window
    ViewPlatformHooks hooks_{*this};  // last: installed once the view is whole
};
