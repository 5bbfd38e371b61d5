// A window toolkit without a display for the wizard's tests: it keeps each
// control's state as the description and the logic leave it, answers
// questions from a script, and records every box, library report, progress
// position and close in one journal, so that tests can check their order.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "form_description.h"
#include "platform.h"
#include "wizard_view.h"

namespace wizard_test {

struct ControlState {
    std::string caption;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    std::uint8_t font_style = 0;
    int position = 0;
    std::uint32_t bar_colour = 0;
    int selected = -1;
    std::vector<std::string> items;  // drop-down lists
};

class FakeView final : public WizardView {
public:
    FakeView() {
        current = this;
        platform::set_message_box_sink(&FakeView::library_box);
    }
    ~FakeView() override {
        platform::set_message_box_sink(nullptr);
        current = nullptr;
    }

    // ---- What the tests script and read ----
    std::deque<int> answers;            // for questions, in order; "no" when empty
    std::vector<std::string> journal;   // "box <caption>: <text>", "report: <text>", "close", "closed"
    std::vector<int> positions;         // every progress position set, in order
    std::function<void(int)> on_dispatch;  // runs inside dispatch_pending_messages (the count so far)
    std::string chosen_image;           // what the save dialog answers; empty: cancelled
    std::string suggested_image;        // what it was offered
    int dispatches = 0;
    int double_click = 0;               // the double-click time it reports, in ms
    std::int64_t clock = 1000;          // its clock, in ms: tests move it
    bool closed = false;
    bool shown = false;
    std::string window_caption;
    std::string title;
    WizardEvents* events = nullptr;
    std::array<ControlState, control_count> controls{};

    ControlState& state(Control c) { return controls[static_cast<std::size_t>(c)]; }
    void check(Control radio) {
        for (std::size_t i = 0; i < control_count; ++i) {
            if (describe(static_cast<Control>(i)).kind == ControlKind::radio_button &&
                describe(static_cast<Control>(i)).parent == describe(radio).parent) {
                controls[i].checked = false;
            }
        }
        state(radio).checked = true;
    }
    // The one visible page panel, or Control::count when none or several are.
    Control visible_panel() const {
        Control shown_panel = Control::count;
        for (Control p : {Control::Panel1, Control::Panel3, Control::Panel4, Control::Panel5}) {
            if (controls[static_cast<std::size_t>(p)].visible) {
                if (shown_panel != Control::count) {
                    return Control::count;
                }
                shown_panel = p;
            }
        }
        return shown_panel;
    }
    std::vector<std::string> boxes() const {
        std::vector<std::string> only;
        for (const std::string& line : journal) {
            if (line.rfind("box ", 0) == 0) {
                only.push_back(line);
            }
        }
        return only;
    }

    // ---- WizardView ----
    void set_application_title(const std::string& t) override { title = t; }
    std::string application_title() const override { return title; }
    void create_window(const FormDescription& form, WizardEvents& e) override {
        events = &e;
        for (std::size_t i = 0; i < control_count; ++i) {
            const ControlDescription& d = form.controls[i];
            controls[i].caption = d.text;
            controls[i].checked = d.checked;
            controls[i].font_style = d.font.style;
            controls[i].items.assign(d.items, d.items + d.item_count);
        }
    }
    void run() override {
        shown = true;
        events->FormShow();
    }
    void dispatch_pending_messages() override {
        ++dispatches;
        if (on_dispatch) {
            on_dispatch(dispatches);
        }
    }
    int message_box(const std::string& text, const std::string& caption, unsigned flags) override {
        journal.push_back("box " + caption + ": " + text);
        if (flags == platform::mb_yesno) {
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected question: " << text;
                return platform::id_no;
            }
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        EXPECT_EQ(flags, platform::mb_ok) << text;
        return platform::id_ok;
    }
    void show_exception(const std::exception& error) override { journal.push_back(std::string("exception: ") + error.what()); }
    void request_close() override {
        journal.push_back("close");
        bool can_close = false;
        events->FormCloseQuery(can_close);
        if (can_close) {
            closed = true;
            journal.push_back("closed");
        }
    }
    bool choose_image_file(std::string& path) override {
        suggested_image = path;
        if (chosen_image.empty()) {
            return false;
        }
        path = chosen_image;
        return true;
    }
    int double_click_ms() const override { return double_click; }
    std::int64_t now_ms() const override { return clock; }
    void set_window_caption(const std::string& c) override { window_caption = c; }
    void set_caption(Control c, const std::string& text) override { state(c).caption = text; }
    std::string caption(Control c) const override { return controls[static_cast<std::size_t>(c)].caption; }
    void set_enabled(Control c, bool e) override { state(c).enabled = e; }
    bool enabled(Control c) const override { return controls[static_cast<std::size_t>(c)].enabled; }
    void set_visible(Control c, bool v) override { state(c).visible = v; }
    bool visible(Control c) const override { return controls[static_cast<std::size_t>(c)].visible; }
    bool checked(Control c) const override { return controls[static_cast<std::size_t>(c)].checked; }
    void set_focus(Control c) override { focused = c; }
    void set_position(Control c, int p) override {
        state(c).position = p;
        positions.push_back(p);
    }
    void set_bar_colour(Control c, std::uint32_t colour) override { state(c).bar_colour = colour; }
    std::uint8_t font_style(Control c) const override { return controls[static_cast<std::size_t>(c)].font_style; }
    void set_font_style(Control c, std::uint8_t s) override { state(c).font_style = s; }
    void set_items(Control c, const std::vector<std::string>& items) override {
        state(c).items = items;
        state(c).selected = -1;
        ++item_changes;
    }
    void select_item(Control c, int index) override { state(c).selected = index; }
    std::string selected_text(Control c) const override {
        const ControlState& s = controls[static_cast<std::size_t>(c)];
        return s.selected >= 0 && static_cast<std::size_t>(s.selected) < s.items.size() ? s.items[s.selected] : "";
    }
    // Chooses the drop-down entry with this text, as a user would; false when there is none.
    bool choose_item(Control c, const std::string& text) {
        const std::vector<std::string>& items = state(c).items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == text) {
                state(c).selected = static_cast<int>(i);
                return true;
            }
        }
        return false;
    }
    int item_changes = 0;  // calls of set_items

    Control focused = Control::count;

private:
    // The reporter's box ends in "Error:\t<text> at line <n>."; the journal keeps that part.
    static int library_box(const char* text, const char*, unsigned) {
        const std::string whole = text;
        const std::size_t error = whole.rfind("Error:\t");
        current->journal.push_back("report: " + (error == std::string::npos ? whole : whole.substr(error + 7)));
        return platform::id_ok;
    }
    static inline FakeView* current = nullptr;
};

}  // namespace wizard_test
