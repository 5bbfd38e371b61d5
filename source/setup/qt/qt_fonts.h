// The wizard's fonts on Qt: the window's design names "MS Sans Serif" and
// "Tahoma" at pixel heights; the free fonts of those names that Wine ships
// are loaded when present, else the closest the system has.
#pragma once

#include <QFont>
#include <QString>

#include "form_description.h"

// Where the free "MS Sans Serif" and "Tahoma" fonts are looked for.
constexpr const char* wine_font_directory = "/usr/share/wine/fonts/";

struct ControlFont {
    QFont font;
    bool bitmap = false;  // one fixed size: it cannot be made smaller
    // Drawn a second time this many pixels to the right (0: once): the
    // emboldening the window system gives a bitmap font that has no bold face
    // of its own. Outline fonts have their own bold face.
    qreal overstrike = 0;
    // Ascent and descent in pixels as the Windows font mapper gives them
    // (from the font's OS/2 table), so that a line's baseline lies where the
    // Win32 view puts it; 0 where Qt's own metrics serve (bitmap fonts).
    int windows_ascent = 0;
    int windows_descent = 0;
};

// Registers the fonts of wine_font_directory with the application, each
// unless the application already has a font of its name.
void load_wizard_fonts();

// The font for a control described with description, with style bits style,
// on screens of the given device pixel ratio. A bitmap font serves only at
// ratio 1; on denser screens its outline successor "Tahoma" takes its place.
ControlFont control_font(const FontDescription& description, std::uint8_t style, double device_pixel_ratio);

// How far below where Qt would put it the baseline of one line of text in
// font lies in a control of the given height, as the window system aligns it
// (at the top, or centred).
int baseline_shift(const ControlFont& font, int alignment, int height);

// Width in pixels of text drawn in font (mnemonic marks removed).
int text_width(const ControlFont& font, const QString& text);

// Makes the font smaller until text fits in width (substitute fonts may run
// wider than the design's); the design's fonts fit as they are.
void fit_font(ControlFont& font, const QString& text, int width);
