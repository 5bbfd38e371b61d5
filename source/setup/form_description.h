// The main window described once, as data: every control with its kind,
// parent, place, text, font, colours and tab order. Each window toolkit builds
// its window from this description, and the wizard's logic names controls by
// the same identifiers, so the views stay thin and the layout has one source.
//
// Places are left, top, width, height in client pixels of the parent (the
// window's client area for top-level controls). Colours are COLORREF values,
// 0x00BBGGRR, as the window system's progress-bar message takes them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum class Control : std::uint8_t {
    Image1, PMisc1, Label19, BBack, BNext, BCancel,
    Panel1, Panel3, Panel4, Panel5,
    // Panel1: welcome and the five-way choice
    Label6, Label7, Label8, Label9, Label13, Label14, Label20, Label1,
    RBGSHTML, RBGSPDF, RBAMHTML, RBAMPDF, RBBUILD,
    // Panel3: the drive
    Label2, Label3, Label4, Label12, CBDrive,
    // Panel4: building
    Label15, Label16, PMisc2, PBStatus,
    // Panel5: complete
    Label17, Label18, Label22, Label23, Label24,
    count,  // also the parent value of a control that sits on the form itself
};
constexpr std::size_t control_count = static_cast<std::size_t>(Control::count);
constexpr Control on_form = Control::count;

enum class ControlKind : std::uint8_t { image, panel, label, button, radio_button, drop_down_list, progress_bar };

// How a panel's edge is drawn.
enum class Bevel : std::uint8_t {
    none,
    lowered,  // a sunken line: the separator above the buttons
    framed,   // a sunken frame around the progress bar
};

// Font style bits.
constexpr std::uint8_t font_regular = 0x00;
constexpr std::uint8_t font_bold = 0x01;
constexpr std::uint8_t font_underline = 0x02;

struct FontDescription {
    const char* family;
    int pixel_height;  // character height in pixels at 96 dpi
    std::uint8_t style;
};

constexpr std::uint32_t colorref(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint32_t>(red) | static_cast<std::uint32_t>(green) << 8 |
           static_cast<std::uint32_t>(blue) << 16;
}
constexpr std::uint32_t colour_black = colorref(0, 0, 0);
constexpr std::uint32_t colour_white = colorref(255, 255, 255);
constexpr std::uint32_t colour_blue = colorref(0, 0, 255);
// The system's button-face colour, whatever the user's theme makes it: each
// view asks its window system, so that window, buttons and message boxes agree.
constexpr std::uint32_t colour_button_face = 0xFE000000;
// No background of the control's own: the parent shows through.
constexpr std::uint32_t colour_parent = 0xFF000000;

struct Place {
    int left;
    int top;
    int width;
    int height;
};

struct ControlDescription {
    Control id;
    const char* name;  // the control's name in the window class
    ControlKind kind;
    Control parent;
    Place place;
    const char* text;  // caption or label text; the picture's resource name for an image
    FontDescription font;
    std::uint32_t text_colour;
    std::uint32_t background;
    Bevel bevel;
    int tab_order;     // -1: not a tab stop
    bool checked;      // radio buttons
    const char* const* items;  // drop-down list entries, item_count of them
    int item_count;
    int range_max;     // progress bars: the range is 0 to range_max
};

struct FormDescription {
    const char* name;
    int client_width;
    int client_height;
    FontDescription font;  // the form's default font
    std::uint32_t background;
    const ControlDescription* controls;  // control_count entries, in Control order
};

// The drive list's last entry: a diskette image file instead of a drive.
constexpr const char* image_file_item = "Image file...";

const FormDescription& mainform_description();
const ControlDescription& describe(Control control);

// What every view derives from a form description, derived once here so
// that the views agree.
struct FormRules {
    // Every control, each parent before its children. Within one parent the
    // controls without a tab stop come first (a panel has no tab order of its
    // own), then the tab stops by their tab order; each panel's controls
    // follow the panel at once. The order a window system makes its controls
    // in, and so the order its dialog manager walks them. Control::count
    // ends it early where a description's parents run in a loop that never
    // reaches the form: those controls are not made.
    std::array<Control, control_count> creation_order;
    // The tab stops in the order Tab visits them: the creation order's tab
    // stops, so a panel's stops come where the panel stands. Each window
    // system then lets Tab stop once in a group of radio buttons, at the
    // checked one.
    std::array<Control, control_count> tab_chain;
    std::size_t tab_stops = 0;  // the entries of tab_chain in use
    // The background each control shows: its own, else its parent's, up to
    // the form's. colour_button_face is left for the view to ask its window
    // system for.
    std::array<std::uint32_t, control_count> background;

    std::uint32_t background_of(Control control) const { return background[static_cast<std::size_t>(control)]; }
};

FormRules derive_form_rules(const FormDescription& form);
// The main window's rules, derived once.
const FormRules& mainform_rules();
