// The widgets that stand for the described controls where Qt's own would
// draw differently: panels with their bevels, labels and radio buttons whose
// text can be emboldened the way the window system emboldens a bitmap font.
#pragma once

#include <QColor>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include "form_description.h"
#include "qt_fonts.h"

class QPainter;

// A COLORREF (0x00BBGGRR) as a Qt colour.
QColor qt_colour(std::uint32_t colorref);

// The classic edge colours of a bevel.
constexpr std::uint32_t colour_bevel_shadow = colorref(128, 128, 128);
constexpr std::uint32_t colour_bevel_highlight = colorref(255, 255, 255);

// Draws one line of control text ('&' marks a mnemonic) in rect.
void draw_control_text(QPainter& painter, const QRect& rect, int alignment, const QString& text,
                       const ControlFont& font, const QColor& colour);

// A panel: a sunken edge, and its palette's background filled in where it
// has one of its own (else its parent's shows through).
class PanelWidget : public QWidget {
public:
    PanelWidget(QWidget* parent, bool own_background, Bevel bevel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Bevel bevel_;
};

// Holds controls of one group without drawing anything itself: the radio
// buttons of a panel, so that they form one group with a name of its own.
class GroupWidget : public QWidget {
public:
    explicit GroupWidget(QWidget* parent);
};

class TextLabel : public QLabel {
public:
    TextLabel(QWidget* parent, const QColor& colour);
    void set_control_font(const ControlFont& font);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ControlFont font_;
    QColor colour_;
};

class ChoiceButton : public QRadioButton {
public:
    ChoiceButton(QWidget* parent, const QColor& colour);
    void set_control_font(const ControlFont& font);
    // Room for the text beside the indicator.
    int text_room() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ControlFont font_;
    QColor colour_;
};
