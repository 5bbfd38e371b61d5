// The main window's resource. Places come from the window's design; the
// widths of labels run to the panel's right edge, so no text is clipped by
// its own control.
#include "form_description.h"

#include <array>

namespace {

// Style bits combine with |, as the underlined bold link text shows.
constexpr FontDescription sans_serif{"MS Sans Serif", 11, font_regular};
constexpr FontDescription sans_serif_bold{"MS Sans Serif", 11, font_bold};
constexpr FontDescription link_text{"MS Sans Serif", 11, font_bold | font_underline};
constexpr FontDescription heading{"Tahoma", 19, font_bold};
constexpr FontDescription button_font{"Tahoma", 11, font_regular};
constexpr FontDescription maker_font{"Tahoma", 16, font_bold};

// Each page panel sits at left 163, beside the 163-wide banner. text_width 397 = 413 - 16 runs
// labels to the panel's right edge. choice_width 376 = 413 - 29 - 8 leaves 8 to spare at the
// right.
constexpr int panel_width = 413;
constexpr int panel_height = 312;
constexpr int text_left = 16;
constexpr int text_width = panel_width - text_left;  // to the panel's right edge
constexpr int text_height = 13;
constexpr int heading_height = 23;
constexpr int choice_left = 29;
constexpr int choice_width = panel_width - choice_left - 8;
constexpr int choice_height = 17;

// The drop-down list points at this array for its entries; it makes no copy of them.
constexpr const char* drive_items[] = {"A:", "B:", image_file_item};
// Wide enough for "Image file..." in the closed list; "A:" and "B:" alone took 46.
constexpr int drive_list_width = 90;

// The builder every other one starts from. Its background colour_parent is resolved later by
// shown_background through the parent chain, and the trailing fields take defaults that the
// builders below override where needed.
constexpr ControlDescription control(Control id, const char* name, ControlKind kind, Control parent, Place place,
                                     const char* text, FontDescription font = sans_serif,
                                     std::uint32_t text_colour = colour_black) {
    return ControlDescription{id,    name,        kind,          parent, place, text, font, text_colour,
                              colour_parent, Bevel::none, -1, false, nullptr, 0,  0};
}

constexpr ControlDescription label(Control id, const char* name, Control panel, int top, const char* text,
                                   FontDescription font = sans_serif, std::uint32_t colour = colour_black) {
    // Every label starts at text_left and spans text_width. A two-line text is split over two
    // labels 14 apart, for example at 92 and 106.
    return control(id, name, ControlKind::label, panel, {text_left, top, text_width, text_height}, text, font,
                   colour);
}

constexpr ControlDescription heading_line(Control id, const char* name, Control panel, int top, const char* text) {
    return control(id, name, ControlKind::label, panel, {text_left, top, text_width, heading_height}, text,
                   heading);
}

constexpr ControlDescription panel(Control id, const char* name) {
    ControlDescription d =
        control(id, name, ControlKind::panel, on_form, {163, 0, panel_width, panel_height}, "");
    // A panel's own white background ends shown_background's climb for every control inside it.
    d.background = colour_white;
    return d;
}

constexpr ControlDescription button(Control id, const char* name, int left, const char* text, int tab_order) {
    // Buttons sit on the form at top 325, below the separator at 312; only their left edge, text
    // and tab order vary.
    ControlDescription d = control(id, name, ControlKind::button, on_form, {left, 325, 74, 22}, text, button_font);
    d.tab_order = tab_order;
    return d;
}

constexpr ControlDescription choice(Control id, const char* name, int top, const char* text, std::uint8_t style,
                                    int tab_order, bool checked = false) {
    // Every radio button goes on Panel1. Its font is built here from the style given, since some
    // choices are bold and others regular.
    ControlDescription d = control(id, name, ControlKind::radio_button, Control::Panel1,
                                   {choice_left, top, choice_width, choice_height}, text,
                                   FontDescription{"MS Sans Serif", 11, style});
    d.tab_order = tab_order;
    d.checked = checked;
    return d;
}

constexpr ControlDescription separator() {
    // A lowered strip 2 high across the whole form width at top 312, where the page panels end.
    ControlDescription d = control(Control::PMisc1, "PMisc1", ControlKind::panel, on_form, {0, 312, 570, 2}, "");
    d.bevel = Bevel::lowered;
    return d;
}

constexpr ControlDescription drive_list() {
    ControlDescription d =
        control(Control::CBDrive, "CBDrive", ControlKind::drop_down_list, Control::Panel3, {16, 147, drive_list_width, 21}, "");
    d.items = drive_items;
    d.item_count = static_cast<int>(std::size(drive_items));
    // The drive list is the only tab stop on Panel3.
    d.tab_order = 0;
    return d;
}

constexpr ControlDescription bar_frame() {
    ControlDescription d =
        control(Control::PMisc2, "PMisc2", ControlKind::panel, Control::Panel4, {16, 94, 382, 18}, "");
    d.bevel = Bevel::framed;
    return d;
}

constexpr ControlDescription progress_bar() {
    ControlDescription d =
        control(Control::PBStatus, "PBStatus", ControlKind::progress_bar, Control::PMisc2, {2, 1, 378, 16}, "");
    // Its range ends at 100.
    d.range_max = 100;
    return d;
}

using C = Control;

// Entries must follow Control's order, since describe and shown_background index this table by a
// control's value; in_control_order checks this at compile time.
constexpr std::array<ControlDescription, control_count> controls{{
    control(C::Image1, "Image1", ControlKind::image, on_form, {0, 0, 163, 313}, "banner"),
    separator(),
    control(C::Label19, "Label19", ControlKind::label, on_form, {13, 325, 161, 23}, "Tessaly", maker_font),
    button(C::BBack, "BBack", 329, "< &Back", 5),
    button(C::BNext, "BNext", 403, "&Next >", 6),
    button(C::BCancel, "BCancel", 489, "Close", 7),
    panel(C::Panel1, "Panel1"),
    panel(C::Panel3, "Panel3"),
    panel(C::Panel4, "Panel4"),
    panel(C::Panel5, "Panel5"),

    heading_line(C::Label6, "Label6", C::Panel1, 18, "Welcome to the Quillon"),
    heading_line(C::Label7, "Label7", C::Panel1, 43, "Disk Builder and Manuals"),
    label(C::Label8, "Label8", C::Panel1, 92, "Do not attempt to install Quillon until you have at least read the",
          sans_serif_bold),
    label(C::Label9, "Label9", C::Panel1, 106, "Getting Started Manual.", sans_serif_bold),
    label(C::Label13, "Label13", C::Panel1, 134,
          "To install Quillon, you will need to build a Quillon Setup diskette and restart your", sans_serif,
          colour_blue),
    label(C::Label14, "Label14", C::Panel1, 148, "system to boot it.", sans_serif, colour_blue),
    label(C::Label20, "Label20", C::Panel1, 162, "", sans_serif, colour_blue),
    label(C::Label1, "Label1", C::Panel1, 191, "What do you wish to do?"),
    choice(C::RBGSHTML, "RBGSHTML", 211, "Read Quillon Getting Started Manual (HTML)", font_bold, 0, true),
    choice(C::RBGSPDF, "RBGSPDF", 228, "Read Quillon Getting Started Manual (PDF)", font_bold, 1),
    choice(C::RBAMHTML, "RBAMHTML", 245, "Read Quillon Advanced Manual (HTML)", font_regular, 2),
    choice(C::RBAMPDF, "RBAMPDF", 262, "Read Quillon Advanced Manual (PDF)", font_regular, 3),
    choice(C::RBBUILD, "RBBUILD", 279, "Build a Quillon Setup Diskette", font_bold, 4),

    heading_line(C::Label2, "Label2", C::Panel3, 18, "Please select the floppy drive to build"),
    heading_line(C::Label3, "Label3", C::Panel3, 43, "a Quillon Setup disk"),
    label(C::Label4, "Label4", C::Panel3, 92, "Please insert a 1.44mb formatted diskette and click Next."),
    label(C::Label12, "Label12", C::Panel3, 106, "ALL data on the disk will be overwritten.", sans_serif_bold),
    drive_list(),

    heading_line(C::Label15, "Label15", C::Panel4, 18, "Building Quillon Setup Disk"),
    heading_line(C::Label16, "Label16", C::Panel4, 43, "Please Wait..."),
    bar_frame(),
    progress_bar(),

    heading_line(C::Label17, "Label17", C::Panel5, 18, "Setup is complete"),
    label(C::Label18, "Label18", C::Panel5, 92, "Simply boot the diskette to load Quillon Setup."),
    label(C::Label22, "Label22", C::Panel5, 176, "Thank you for using this product!  If you have any", link_text,
          colour_blue),
    label(C::Label23, "Label23", C::Panel5, 190, "questions, problems, or feedback please email us and", link_text,
          colour_blue),
    label(C::Label24, "Label24", C::Panel5, 205, "we will do our best to help you.", link_text, colour_blue),
}};

constexpr bool in_control_order() {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (static_cast<std::size_t>(controls[i].id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(in_control_order(), "the table lists every control once, in Control order");

// The form's button-face colour is what shown_background returns for a control with no coloured
// ancestor, such as the buttons and the drive list.
constexpr FormDescription form{"FMainform", 577, 356, sans_serif, colour_button_face, controls.data()};

// Appends parent's children to the creation order, each followed at once by
// its own: the stops by tab order after the controls without one, which keep
// the table's order among themselves.
constexpr void place_children(const FormDescription& description, Control parent, FormRules& rules,
                              std::size_t& placed) {
    std::array<const ControlDescription*, control_count> children{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < control_count; ++i) {
        const ControlDescription* child = &description.controls[i];
        // A control naming itself as its parent is skipped so the recursion cannot run on it
        // forever.
        if (child->parent != parent || child->id == parent) {
            continue;
        }
        // This is an insertion sort on tab_order. The strict < keeps equal orders, such as the
        // many non-stops at -1, in table order, and puts them before every stop.
        std::size_t at = count++;
        for (; at > 0 && child->tab_order < children[at - 1]->tab_order; --at) {
            children[at] = children[at - 1];
        }
        children[at] = child;
    }
    // Each child's own subtree is placed right after it, depth first. placed never passes
    // control_count, so creation_order is never overrun.
    for (std::size_t i = 0; i < count && placed < control_count; ++i) {
        rules.creation_order[placed++] = children[i]->id;
        place_children(description, children[i]->id, rules, placed);
    }
}

constexpr std::uint32_t shown_background(const FormDescription& description, Control control) {
    // At most one step per control: a parent chain never runs longer.
    for (std::size_t steps = 0; control != on_form && steps < control_count; ++steps) {
        const ControlDescription& d = description.controls[static_cast<std::size_t>(control)];
        if (d.background != colour_parent) {
            return d.background;
        }
        control = d.parent;
    }
    return description.background;
}

constexpr FormRules derive(const FormDescription& description) {
    FormRules rules{};
    std::size_t placed = 0;
    place_children(description, on_form, rules, placed);
    for (std::size_t i = placed; i < control_count; ++i) {
        // A control left here has a parent chain that never reaches the form;
        // every_control_made_once turns this into a compile error.
        rules.creation_order[i] = Control::count;  // not reached from the form: never made
    }
    // The tab chain follows creation order, not the tab numbers alone. Here it is the five radio
    // buttons (0 to 4), then CBDrive, then BBack, BNext and BCancel: nine stops, because the
    // buttons are placed after every panel's subtree.
    for (std::size_t i = 0; i < placed; ++i) {
        if (description.controls[static_cast<std::size_t>(rules.creation_order[i])].tab_order >= 0) {
            rules.tab_chain[rules.tab_stops++] = rules.creation_order[i];
        }
    }
    // Every control gets a background, including any that was never reached.
    for (std::size_t i = 0; i < control_count; ++i) {
        rules.background[i] = shown_background(description, static_cast<Control>(i));
    }
    return rules;
}

// Computed at compile time, so a broken table fails the build rather than the running program.
constexpr FormRules rules = derive(form);

constexpr bool every_control_made_once() {
    std::array<int, control_count> seen{};
    for (const Control made : rules.creation_order) {
        // This fails on an unreached control or on one placed more than once.
        if (made == Control::count || ++seen[static_cast<std::size_t>(made)] != 1) {
            return false;
        }
    }
    return true;
}
static_assert(every_control_made_once(), "every control hangs from the form and is made once");

}  // namespace

const FormDescription& mainform_description() {
    return form;
}

// Valid only for a real control; Control::count would index past the end of the table.
const ControlDescription& describe(Control control) {
    return controls[static_cast<std::size_t>(control)];
}

// Runs the same derivation at run time on any description. mainform_rules below returns the
// compile-time result for this form.
FormRules derive_form_rules(const FormDescription& description) {
    return derive(description);
}

const FormRules& mainform_rules() {
    return rules;
}
