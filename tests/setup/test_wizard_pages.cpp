// The wizard's pages, buttons, close query and CD-ROM texts, driven through
// the fake toolkit.
#include "wizard_fixture.h"

namespace wizard_test {
namespace {

using Journal = std::vector<std::string>;
// A confirmation box as the fake view journals it: the title, then the text.
constexpr const char* exit_question = "box Confirm: Are you sure you wish exit?";

class WizardPages : public WizardBench {};

// The state right after run, before any click: page, panel, buttons, captions, window title,
// default drive, focus and font, with no box shown.
TEST_F(WizardPages, StartShowsTheWelcomePage) {
    view.set_application_title(application_title_text());
    TFMainform form(view);
    EXPECT_EQ(form.Page, WizardPage::welcome);
    view.run();
    EXPECT_EQ(view.visible_panel(), Control::Panel1);
    EXPECT_FALSE(view.state(Control::BBack).enabled);
    EXPECT_TRUE(view.state(Control::BNext).enabled);
    EXPECT_EQ(view.state(Control::BNext).caption, "&Next >");
    EXPECT_EQ(view.state(Control::BCancel).caption, "Close");
    EXPECT_EQ(view.window_caption, "Quillon 1.01k");
    EXPECT_EQ(view.selected_text(Control::CBDrive), "A:");
    EXPECT_EQ(view.state(Control::PBStatus).bar_colour, 0x00FF0000u);
    EXPECT_EQ(view.focused, Control::BNext);
    EXPECT_TRUE(view.state(Control::RBGSHTML).checked);
    EXPECT_EQ(view.state(Control::Label7).caption, "Disk Builder and Manuals");
    EXPECT_EQ(view.state(Control::RBBUILD).font_style, font_bold);
    EXPECT_TRUE(view.journal.empty());
}

TEST_F(WizardPages, NextAndBackWalkBetweenWelcomeAndDrivePages) {
    TFMainform form(view);
    view.run();
    view.check(Control::RBBUILD);
    form.BNextClick();
    EXPECT_EQ(form.Page, WizardPage::drive);
    EXPECT_EQ(view.visible_panel(), Control::Panel3);
    EXPECT_TRUE(view.state(Control::BBack).enabled);
    EXPECT_TRUE(view.state(Control::BNext).enabled);
    EXPECT_EQ(view.state(Control::BCancel).caption, "Cancel");

    form.BBackClick();
    EXPECT_EQ(form.Page, WizardPage::welcome);
    EXPECT_EQ(view.visible_panel(), Control::Panel1);
    EXPECT_FALSE(view.state(Control::BBack).enabled);
    EXPECT_TRUE(view.state(Control::BNext).enabled);
    EXPECT_EQ(view.state(Control::BCancel).caption, "Close");
    // A Back click on the welcome page leaves it unchanged.
    form.BBackClick();  // nothing below page 1
    EXPECT_EQ(form.Page, WizardPage::welcome);
    EXPECT_TRUE(view.journal.empty());
}

// The second click of a double-click on Next lands on the button of the page
// the first click brought up: it must not pass the drive page's warning, nor
// Back, nor Finish, unseen. A press after the double-click time acts.
TEST_F(WizardPages, ADoubleClickActsOnlyOnThePageItWasAimedAt) {
    // after_ms counts from the last page change, not from the last click. A click is ignored while
    // it falls within the double-click time of the page coming up.
    struct Step {
        const char* what;
        void (TFMainform::*click)();
        std::int64_t after_ms;  // since the last page change
        WizardPage page;        // the page afterwards
    };
    // With double_click at 500, the clicks at 120 and at 499 are ignored and the page stays on the
    // drive page. Back at 500 acts and returns to the welcome page. Back at 90 is ignored. Next at
    // 700 acts, and Next at 1 is ignored.
    const Step steps[] = {
        {"Next on page 1, the build chosen", &TFMainform::BNextClick, 600, WizardPage::drive},
        {"its second click", &TFMainform::BNextClick, 120, WizardPage::drive},
        {"a press just within the time", &TFMainform::BNextClick, 499, WizardPage::drive},
        {"Back, double-clicked", &TFMainform::BBackClick, 500, WizardPage::welcome},
        {"its second click, on Next's neighbour", &TFMainform::BBackClick, 90, WizardPage::welcome},
        {"Next again", &TFMainform::BNextClick, 700, WizardPage::drive},
        {"its second click", &TFMainform::BNextClick, 1, WizardPage::drive},
    };
    TFMainform form(view);
    view.double_click = 500;
    view.run();
    view.check(Control::RBBUILD);
    // changed_at starts at the clock's value when the window ran, so the first Next, 600 ms later,
    // acts.
    std::int64_t changed_at = view.clock;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const WizardPage before = form.Page;
        view.clock = changed_at + step.after_ms;
        (form.*step.click)();
        EXPECT_EQ(form.Page, step.page);
        EXPECT_EQ(view.visible_panel(), step.page == WizardPage::welcome ? Control::Panel1 : Control::Panel3);
        // Only a real page change moves the reference point. An ignored click does not, which is
        // why 499 is measured from the same change as 120.
        if (form.Page != before) {
            changed_at = view.clock;
        }
    }
    // No click reached a build, so no position was ever reported.
    EXPECT_TRUE(view.positions.empty());  // nothing was built
    EXPECT_TRUE(view.journal.empty());

    // On page 4 the Finish button takes the place of Next: a second click
    // right after the build does not close the window unseen either.
    view.answers.clear();
    view.clock += 600;
    // 600 ms past the last change, Next builds and page 4 comes up. The click that follows at the
    // same clock time is inside the double-click time and does not close the window. One 600 ms
    // later does.
    form.BNextClick();  // builds to drive A: (the bench's image)
    ASSERT_EQ(form.Page, WizardPage::complete);
    form.BNextClick();
    EXPECT_FALSE(view.closed);
    view.clock += 600;
    form.BNextClick();
    EXPECT_TRUE(view.closed);
}

TEST_F(WizardPages, CloseOnPagesOneAndTwoAsksFirst) {
    // Each page and answer gets a fresh view and form. Cancel asks once, only yes closes, and the
    // page stays either way.
    for (const WizardPage page : {WizardPage::welcome, WizardPage::drive}) {
        for (const int answer : {platform::id_no, platform::id_yes}) {
            SCOPED_TRACE(testing::Message() << "page " << static_cast<int>(page) << ", answer " << answer);
            FakeView fresh;
            TFMainform form(fresh);
            fresh.run();
            if (page == WizardPage::drive) {
                fresh.check(Control::RBBUILD);
                form.BNextClick();
            }
            fresh.answers = {answer};
            form.BCancelClick();
            EXPECT_EQ(fresh.closed, answer == platform::id_yes);
            EXPECT_EQ(fresh.boxes(), Journal{exit_question});
            EXPECT_EQ(form.Page, page);
        }
    }
}

// Only data.bin and autorun.inf together switch to the CD-ROM texts and a regular font for the
// build choice. Either one alone keeps the diskette texts.
TEST_F(WizardPages, CdRomMarkersSwitchTheWelcomeTexts) {
    struct Case {
        bool data;
        bool autorun;
        bool cd_rom;
    };
    for (const Case c : {Case{false, false, false}, Case{false, true, false}, Case{true, false, false},
                         Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "data.bin " << c.data << ", autorun.inf " << c.autorun);
        // remove_all because data.bin may still be the directory an earlier case made.
        fs::remove_all(scratch / "data.bin");
        fs::remove(scratch / "autorun.inf");
        if (c.data) {
            fs::create_directory(scratch / "data.bin");  // a directory counts as present too
        }
        if (c.autorun) {
            write_bytes(scratch / "autorun.inf", Bytes{'x'});
        }
        FakeView fresh;
        TFMainform form(fresh);
        fresh.run();
        if (c.cd_rom) {
            EXPECT_EQ(fresh.state(Control::Label7).caption, "CD-ROM and Manuals");
            EXPECT_EQ(fresh.state(Control::Label13).caption,
                      "To install Quillon, you will need to restart your system to boot this CD-ROM.");
            EXPECT_EQ(fresh.state(Control::Label14).caption,
                      "If your system does not support bootable CD-ROM, then you will need to build a");
            EXPECT_EQ(fresh.state(Control::Label20).caption, "Quillon Setup diskette instead.");
            EXPECT_EQ(fresh.state(Control::RBBUILD).font_style, font_regular);
        } else {
            EXPECT_EQ(fresh.state(Control::Label7).caption, "Disk Builder and Manuals");
            EXPECT_EQ(fresh.state(Control::Label13).caption,
                      "To install Quillon, you will need to build a Quillon Setup diskette and restart your");
            EXPECT_EQ(fresh.state(Control::Label20).caption, "");
            EXPECT_EQ(fresh.state(Control::RBBUILD).font_style, font_bold);
        }
    }
}

// With argument 2 the drive page comes up with Image file... selected, as the assert confirms. The
// fake dialog records its suggested name and is cancelled, so the page stays and no build begins.
TEST_F(WizardPages, ImageFileEntryAsksForANameAndCancellingStays) {
    TFMainform form(view);
    reach_drive_page(form, 2);
    ASSERT_EQ(view.selected_text(Control::CBDrive), "Image file...");
    form.BNextClick();  // the dialog is cancelled
    EXPECT_EQ(view.suggested_image, "quillon-setup.img");
    EXPECT_EQ(form.Page, WizardPage::drive);
    EXPECT_EQ(view.visible_panel(), Control::Panel3);
    EXPECT_TRUE(view.positions.empty());  // no build started
}

// Each control must fit inside its parent: the form's client area for on_form, otherwise the
// parent control's own place.
TEST_F(WizardPages, TheDescriptionPlacesEveryControlOnItsParent) {
    const FormDescription& form = mainform_description();
    EXPECT_EQ(form.client_width, 577);
    EXPECT_EQ(form.client_height, 356);
    for (std::size_t i = 0; i < control_count; ++i) {
        const ControlDescription& d = form.controls[i];
        SCOPED_TRACE(d.name);
        const int parent_width = d.parent == on_form ? form.client_width : describe(d.parent).place.width;
        const int parent_height = d.parent == on_form ? form.client_height : describe(d.parent).place.height;
        EXPECT_GE(d.place.left, 0);
        EXPECT_GE(d.place.top, 0);
        EXPECT_LE(d.place.left + d.place.width, parent_width);
        EXPECT_LE(d.place.top + d.place.height, parent_height);
    }
    // Tab order 0..7 over the choices and the buttons, each once.
    std::vector<std::string> order(8);
    for (std::size_t i = 0; i < control_count; ++i) {
        const ControlDescription& d = form.controls[i];
        // Controls on Panel3 are left out, so the stops 0 to 7 belong to the welcome choices and
        // the three buttons. A repeated stop fails the empty check, and a stop of 8 or more fails
        // the assert.
        if (d.tab_order >= 0 && d.parent != Control::Panel3) {
            ASSERT_LT(d.tab_order, 8);
            EXPECT_TRUE(order[static_cast<std::size_t>(d.tab_order)].empty());
            order[static_cast<std::size_t>(d.tab_order)] = d.name;
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"RBGSHTML", "RBGSPDF", "RBAMHTML", "RBAMPDF", "RBBUILD", "BBack",
                                               "BNext", "BCancel"}));
}

}  // namespace
}  // namespace wizard_test
