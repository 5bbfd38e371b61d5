// The Win32 window under Wine, as the form's rules make it: the dialog
// manager's tab chain and each control's colours are the rules', the platform
// layer's boxes and message pump go through the view while it lives, and an
// exception that escapes an event handler is shown and stops at the window
// procedure.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "cwin32view.h"
#include "form_description.h"
#include "platform.h"

namespace {

// Every message box the thread shows: its caption, its text and its owner.
// Each is answered with OK as soon as it is up.
struct SeenBox {
    std::string caption;
    std::string text;
    HWND owner;
};
// Filled by answer_boxes in the order the boxes appear, and cleared in SetUp, so each test sees
// only its own boxes.
std::vector<SeenBox> seen_boxes;
HHOOK box_hook = nullptr;

// EnumChildWindows callback that keeps the longest text among a box's "Static" children in the
// std::string behind text; that text is taken as the box's message. Returning TRUE goes on to the
// next child.
BOOL CALLBACK longest_static_text(HWND child, LPARAM text) {
    char name[16] = {};
    ::GetClassNameA(child, name, sizeof name);
    char shown[1024] = {};
    ::GetWindowTextA(child, shown, sizeof shown);
    auto& longest = *reinterpret_cast<std::string*>(text);
    if (lstrcmpiA(name, "Static") == 0 && std::string(shown).size() > longest.size()) {
        longest = shown;
    }
    return TRUE;
}

// CBT hook for this thread. When a "#32770" dialog is about to be activated, it records the
// caption, owner and message, then posts an IDOK click, so the box's own modal loop ends with IDOK
// and the test never waits for a user.
LRESULT CALLBACK answer_boxes(int code, WPARAM w, LPARAM l) {
    if (code == HCBT_ACTIVATE) {
        const HWND box = reinterpret_cast<HWND>(w);
        char name[16] = {};
        ::GetClassNameA(box, name, sizeof name);
        if (lstrcmpA(name, "#32770") == 0) {
            SeenBox seen{{}, {}, ::GetWindow(box, GW_OWNER)};
            char caption[256] = {};
            ::GetWindowTextA(box, caption, sizeof caption);
            seen.caption = caption;
            ::EnumChildWindows(box, longest_static_text, reinterpret_cast<LPARAM>(&seen.text));
            seen_boxes.push_back(seen);
            ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    }
    // Every event, whether from a box or not, is passed on to the next hook.
    return ::CallNextHookEx(box_hook, code, w, l);
}

// Thrown as a type outside std::exception, so the window procedure's path for unknown exceptions
// is taken.
struct NotStandard {};

class Events final : public WizardEvents {
public:
    void FormShow() override {}
    void FormCloseQuery(bool& can_close) override { can_close = true; }
    void BNextClick() override { throw std::runtime_error("out of luck"); }
    void BBackClick() override { throw NotStandard{}; }
    void BCancelClick() override {}
};

class Win32View : public ::testing::Test {
protected:
    // The hook is set before the window is made, so a box shown during creation is answered too.
    void SetUp() override {
        seen_boxes.clear();
        box_hook = ::SetWindowsHookExA(WH_CBT, answer_boxes, nullptr, ::GetCurrentThreadId());
        ASSERT_NE(box_hook, nullptr);
        view_.set_application_title("Quillon 1.01k");
        view_.create_window(mainform_description(), events_);
        ASSERT_NE(view_.window(), nullptr);
    }
    void TearDown() override { ::UnhookWindowsHookEx(box_hook); }

    // Sends the main window the notification a clicked button sends, with its ID and handle;
    // SendMessage runs the handler before click returns.
    void click(Control button) {
        const HWND control = view_.control_window(button);
        ::SendMessageA(view_.window(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(control), BN_CLICKED),
                       reinterpret_cast<LPARAM>(control));
    }

    Events events_;
    // Declared after events_, so it is destroyed first and the handlers it calls outlive it.
    CWin32View view_{::GetModuleHandleA(nullptr)};
};

TEST_F(Win32View, TheDialogManagersTabChainIsTheRules) {
    ::ShowWindow(view_.window(), SW_SHOW);  // the dialog manager passes over hidden controls
    const FormRules& rules = mainform_rules();
    const HWND welcome = view_.control_window(Control::Panel1);
    for (const Control choice : {Control::RBGSHTML, Control::RBAMPDF}) {
        // CheckRadioButton checks choice and clears the others whose IDs lie between RBGSHTML and
        // RBBUILD.
        SCOPED_TRACE(describe(choice).name);
        ::CheckRadioButton(welcome, ::GetDlgCtrlID(view_.control_window(Control::RBGSHTML)),
                           ::GetDlgCtrlID(view_.control_window(Control::RBBUILD)),
                           ::GetDlgCtrlID(view_.control_window(choice)));
        // The rules' chain, where a group of radio buttons is one stop: the
        // checked one, as the buttons keep their tab-stop style.
        std::vector<HWND> expected;
        for (std::size_t i = 0; i < rules.tab_stops; ++i) {
            const Control stop = rules.tab_chain[i];
            // From a group of radio buttons only the checked one is a stop; every other kind of
            // control stays.
            if (describe(stop).kind != ControlKind::radio_button || stop == choice) {
                expected.push_back(view_.control_window(stop));
            }
        }
        ASSERT_EQ(expected.size(), 5U);
        // A null start gives the dialog's first tab stop.
        HWND stop = ::GetNextDlgTabItem(view_.window(), nullptr, FALSE);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(stop, expected[i]) << "stop " << i;
            stop = ::GetNextDlgTabItem(view_.window(), stop, FALSE);
        }
        // Past the last stop the search wraps to the first, and stepping back from the first gives
        // the last.
        EXPECT_EQ(stop, expected[0]) << "the chain goes round";
        stop = ::GetNextDlgTabItem(view_.window(), expected[0], TRUE);
        EXPECT_EQ(stop, expected.back()) << "and back";
    }
}

TEST_F(Win32View, EachTextIsDrawnOnTheBackgroundTheRulesGiveIt) {
    // A memory DC is enough here: the window procedure only sets colours on it and returns a
    // brush.
    const HDC dc = ::CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    int checked = 0;
    for (std::size_t i = 0; i < control_count; ++i) {
        const ControlDescription& d = mainform_description().controls[i];
        if (d.kind != ControlKind::label && d.kind != ControlKind::radio_button) {
            continue;
        }
        SCOPED_TRACE(d.name);
        const UINT message = d.kind == ControlKind::label ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN;
        const auto brush = reinterpret_cast<HBRUSH>(::SendMessageA(
            view_.window(), message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(view_.control_window(d.id))));
        ASSERT_NE(brush, nullptr);
        const std::uint32_t background = mainform_rules().background_of(d.id);
        // colour_button_face is compared as the system's button-face colour; any other value is
        // used as a COLORREF directly.
        const COLORREF expected = background == colour_button_face ? ::GetSysColor(COLOR_BTNFACE) : background;
        EXPECT_EQ(::GetBkColor(dc), expected);
        LOGBRUSH drawn{};
        // The brush's colour must match the DC's background, so the painted area and the text
        // background agree.
        ASSERT_NE(::GetObjectA(brush, sizeof drawn, &drawn), 0);
        EXPECT_EQ(drawn.lbColor, expected);
        EXPECT_EQ(::GetTextColor(dc), d.text_colour);
        ++checked;
    }
    // Guards against a loop that checks nothing.
    EXPECT_GE(checked, 20);
    ::DeleteDC(dc);
}

TEST_F(Win32View, ExceptionEscapingAnEventHandlerIsShownAndTheWindowGoesOn) {
    // Both handlers throw, yet SendMessage returns, so the exception stopped in the window
    // procedure.
    click(Control::BNext);
    click(Control::BBack);
    ASSERT_EQ(seen_boxes.size(), 2U);
    // The caption is the application title set in SetUp.
    EXPECT_EQ(seen_boxes[0].caption, "Quillon 1.01k");
    EXPECT_EQ(seen_boxes[0].text, "out of luck");
    // A type outside std::exception gets the fixed text_unknown_exception.
    EXPECT_EQ(seen_boxes[1].text, text_unknown_exception);
    EXPECT_TRUE(::IsWindow(view_.window()));
    // Destroying the window also leaves a WM_QUIT in this thread's queue.
    view_.request_close();  // the window still answers
    EXPECT_FALSE(::IsWindow(view_.window()));
    MSG quit{};
    // PM_REMOVE takes the WM_QUIT away so it does not linger in the queue.
    EXPECT_TRUE(::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the closed window ends the loop";
}

TEST_F(Win32View, ThePlatformsBoxesAndPumpGoThroughTheView) {
    // The error reporter's box has no owner; the wizard's own is the window's.
    EXPECT_EQ(platform::message_box("Dir is too large.", "Error", platform::mb_ok), platform::id_ok);
    // Both calls return id_ok only because the hook clicks OK on each box.
    EXPECT_EQ(view_.message_box("Error writing.", "Error", platform::mb_ok), platform::id_ok);
    ASSERT_EQ(seen_boxes.size(), 2U);
    EXPECT_EQ(seen_boxes[0].text, "Dir is too large.");
    EXPECT_EQ(seen_boxes[0].owner, nullptr);
    EXPECT_EQ(seen_boxes[1].text, "Error writing.");
    EXPECT_EQ(seen_boxes[1].owner, view_.window());

    // Long work's pump handles what waits for the window.
    constexpr UINT waiting_message = WM_APP + 1;
    // Posted, not sent, so it waits in the queue until something pumps it.
    ASSERT_TRUE(::PostMessageA(view_.window(), waiting_message, 0, 0));
    MSG waiting{};
    ASSERT_TRUE(::PeekMessageA(&waiting, view_.window(), waiting_message, waiting_message, PM_NOREMOVE));
    platform::dispatch_pending_messages();
    // The pump dispatched it, so it is no longer queued.
    EXPECT_FALSE(::PeekMessageA(&waiting, view_.window(), waiting_message, waiting_message, PM_NOREMOVE));
}

TEST(Win32ViewHooks, GoWithTheView) {
    const platform::MessageBoxSink before = platform::current_message_box_sink();
    {
        CWin32View view(::GetModuleHandleA(nullptr));
        // A living view puts its own sink in place; destroying it at the block's end restores the
        // earlier one.
        EXPECT_NE(platform::current_message_box_sink(), before);
    }
    EXPECT_EQ(platform::current_message_box_sink(), before);
}

}  // namespace
