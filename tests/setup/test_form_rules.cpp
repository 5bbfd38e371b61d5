// What both views derive from the form description: the order the controls
// are made in, the tab chain and the background each control shows, for the
// real window and for changed copies of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "form_description.h"

namespace {

using C = Control;
using Order = std::vector<Control>;

// Turns a Control into an array index, both for the copied description table and for the rules'
// background table. This relies on Control's values being usable as indexes from zero up to
// control_count.
std::size_t at(Control control) {
    return static_cast<std::size_t>(control);
}

// Control::count serves as the "no control" value. It prints as "(none)" instead of being passed
// to describe, so a failure message can show a parent that does not exist.
std::string name_of(Control control) {
    return control == Control::count ? "(none)" : describe(control).name;
}

// Orders are compared as lists of names, so a failed EXPECT_EQ prints readable control names
// instead of enum numbers.
std::vector<std::string> names(const Order& order) {
    std::vector<std::string> out;
    for (const Control control : order) {
        out.push_back(name_of(control));
    }
    return out;
}

// creation_order can hold Control::count in slots where no control is made. Skipping them gives
// the controls actually created, so a form whose parents loop yields fewer than control_count
// entries.
Order made(const FormRules& rules) {
    Order order;
    for (const Control control : rules.creation_order) {
        if (control != Control::count) {
            order.push_back(control);
        }
    }
    return order;
}

// Only the first tab_stops entries of tab_chain are real stops, and anything after them is
// ignored. For the real form that is nine entries.
Order chain(const FormRules& rules) {
    return Order(rules.tab_chain.begin(), rules.tab_chain.begin() + static_cast<std::ptrdiff_t>(rules.tab_stops));
}

// A copy of the real form that a case may change.
struct ChangedForm {
    // The form's own copy of every description, so a case can edit it without touching the table
    // behind mainform_description().
    std::array<ControlDescription, control_count> controls;
    FormDescription form;

    // The copy must be taken while form.controls still points at the real table; only then is the
    // pointer moved to the copy. Swapping these two steps would copy the array onto itself.
    ChangedForm() : form(mainform_description()) {
        std::copy(form.controls, form.controls + control_count, controls.begin());
        form.controls = controls.data();
    }
    // Gives writable access to one control's description in the copy, indexed by Control.
    ControlDescription& operator[](Control control) { return controls[at(control)]; }
};

TEST(FormRules, TheWindowsControlsAreMadeParentsFirstWithEachPanelsControlsAfterIt) {
    const Order expected{
        // The form's own controls without a tab stop, in the table's order.
        C::Image1, C::PMisc1, C::Label19,
        C::Panel1, C::Label6, C::Label7, C::Label8, C::Label9, C::Label13, C::Label14, C::Label20, C::Label1,
        C::RBGSHTML, C::RBGSPDF, C::RBAMHTML, C::RBAMPDF, C::RBBUILD,
        C::Panel3, C::Label2, C::Label3, C::Label4, C::Label12, C::CBDrive,
        C::Panel4, C::Label15, C::Label16, C::PMisc2, C::PBStatus,
        C::Panel5, C::Label17, C::Label18, C::Label22, C::Label23, C::Label24,
        // Then the form's tab stops by their tab order.
        C::BBack, C::BNext, C::BCancel};
    // The exact order comes first. The loop below then checks the rule that holds whatever order
    // the table has.
    EXPECT_EQ(names(made(mainform_rules())), names(expected));

    // Whatever the table's order: every control once, after its parent.
    const Order order = made(mainform_rules());
    // Every control must be made exactly as many times as there are controls; a missing or extra
    // entry fails before the parent checks run.
    ASSERT_EQ(order.size(), control_count);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Control parent = describe(order[i]).parent;
        // Controls placed directly on the form have no parent in the order to compare with.
        if (parent != on_form) {
            // If the parent is missing, find returns end, so its index equals order.size(). That
            // index is never below i, so a parent that was not made also fails here.
            EXPECT_LT(std::find(order.begin(), order.end(), parent) - order.begin(), static_cast<std::ptrdiff_t>(i))
                << name_of(order[i]) << " before its parent " << name_of(parent);
        }
    }
}

TEST(FormRules, TabVisitsTheChoicesTheDriveListAndTheButtons) {
    const Order expected{C::RBGSHTML, C::RBGSPDF, C::RBAMHTML, C::RBAMPDF, C::RBBUILD,
                         C::CBDrive,  C::BBack,   C::BNext,    C::BCancel};
    EXPECT_EQ(names(chain(mainform_rules())), names(expected));
    for (const Control stop : chain(mainform_rules())) {
        // Only controls with a tab order of zero or more may appear in the chain.
        EXPECT_GE(describe(stop).tab_order, 0) << name_of(stop);
    }
}

TEST(FormRules, EachControlShowsItsOwnBackgroundOrItsParents) {
    const struct {
        Control control;
        std::uint32_t background;
    } cases[] = {
        {C::Image1, colour_button_face},  {C::PMisc1, colour_button_face},   {C::Label19, colour_button_face},
        {C::BBack, colour_button_face},   {C::BCancel, colour_button_face},  {C::Panel1, colour_white},
        {C::Label6, colour_white},        {C::Label13, colour_white},        {C::RBBUILD, colour_white},
        {C::CBDrive, colour_white},       {C::Panel4, colour_white},
        {C::PMisc2, colour_white},        // the bar's frame, on Panel4
        {C::PBStatus, colour_white},      // in the frame: two steps up
        {C::Label24, colour_white},
    };
    const FormRules& rules = mainform_rules();
    for (const auto& c : cases) {
        // background_of gives the colour a control actually shows. PBStatus inherits from PMisc2,
        // which inherits from Panel4, so it resolves to white.
        EXPECT_EQ(rules.background_of(c.control), c.background) << name_of(c.control);
    }
    for (std::size_t i = 0; i < control_count; ++i) {
        // The resolved table never keeps colour_parent: every inherited colour has been replaced
        // by a real colour.
        EXPECT_NE(rules.background[i], colour_parent) << name_of(static_cast<Control>(i));
    }
}

TEST(FormRules, ChangedDescriptionsGiveTheirOwnRules) {
    const struct {
        const char* what;
        std::function<void(ChangedForm&)> change;
        Order chain;
        std::vector<std::pair<Control, std::uint32_t>> backgrounds;
    } cases[] = {
        {"the buttons' tab order reversed",
         [](ChangedForm& f) {
             // Giving BBack a later tab order than BCancel reverses the three buttons in the
             // chain. This shows the chain follows tab_order, not the table's order.
             f[C::BBack].tab_order = 7;
             f[C::BCancel].tab_order = 5;
         },
         {C::RBGSHTML, C::RBGSPDF, C::RBAMHTML, C::RBAMPDF, C::RBBUILD, C::CBDrive, C::BCancel, C::BNext, C::BBack},
         {}},
        {"the drive list on the welcome page, level with the third choice: after it, as the table has it",
         [](ChangedForm& f) {
             // Once moved onto Panel1, the drive list joins the choices' tab group.
             f[C::CBDrive].parent = C::Panel1;
             // This gives the drive list the same tab order as the third choice. The tie keeps the
             // table's order, so CBDrive comes right after RBAMHTML.
             f[C::CBDrive].tab_order = 2;
         },
         {C::RBGSHTML, C::RBGSPDF, C::RBAMHTML, C::CBDrive, C::RBAMPDF, C::RBBUILD, C::BBack, C::BNext, C::BCancel},
         {{C::CBDrive, colour_white}}},
        {"a welcome panel without a background of its own shows the form's",
         [](ChangedForm& f) { f[C::Panel1].background = colour_parent; },
         {C::RBGSHTML, C::RBGSPDF, C::RBAMHTML, C::RBAMPDF, C::RBBUILD, C::CBDrive, C::BBack, C::BNext, C::BCancel},
         {{C::Panel1, colour_button_face}, {C::Label6, colour_button_face}, {C::RBBUILD, colour_button_face},
          {C::Label2, colour_white}}},
        {"a frame of its own colour inside a white panel",
         [](ChangedForm& f) { f[C::PMisc2].background = colour_blue; },
         {C::RBGSHTML, C::RBGSPDF, C::RBAMHTML, C::RBAMPDF, C::RBBUILD, C::CBDrive, C::BBack, C::BNext, C::BCancel},
         {{C::PMisc2, colour_blue}, {C::PBStatus, colour_blue}, {C::Label15, colour_white}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy of the real form, so one case's change never leaks
        // into the next.
        ChangedForm changed;
        c.change(changed);
        // The rules are derived again from the changed copy, not taken from mainform_rules().
        const FormRules rules = derive_form_rules(changed.form);
        EXPECT_EQ(names(chain(rules)), names(c.chain));
        // None of these changes creates a parent loop, so every control is still made.
        EXPECT_EQ(made(rules).size(), control_count);
        for (const auto& [control, background] : c.backgrounds) {
            EXPECT_EQ(rules.background_of(control), background) << name_of(control);
        }
    }
}

TEST(FormRules, ControlsWhoseParentsLoopAreNeverMade) {
    // Panel4 inside its own frame: neither reaches the form, nor does
    // anything on them. The rest is made as before, and the walk ends.
    ChangedForm changed;
    // PMisc2 already sits on Panel4, so making PMisc2 Panel4's parent closes a two-step loop.
    changed[C::Panel4].parent = C::PMisc2;
    const FormRules rules = derive_form_rules(changed.form);
    const Order order = made(rules);
    const Order lost{C::Panel4, C::Label15, C::Label16, C::PMisc2, C::PBStatus};
    // Exactly the five controls in or under the loop are missing; the rest are made.
    EXPECT_EQ(order.size(), control_count - lost.size());
    for (const Control control : lost) {
        EXPECT_EQ(std::count(order.begin(), order.end(), control), 0) << name_of(control);
    }
    // No lost control is a tab stop, so the chain matches the real form's.
    EXPECT_EQ(names(chain(rules)), names(chain(mainform_rules())));
    // Even inside the loop, resolving PBStatus's inherited background ends with a real colour
    // instead of walking forever.
    EXPECT_NE(rules.background_of(C::PBStatus), colour_parent);
}

}  // namespace
