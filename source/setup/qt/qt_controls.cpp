/*
 * Qt widgets that draw the described controls as the window system would. COLORREF values become
 * QColors. Text goes through draw_control_text on one line with mnemonics, shifted by the font's
 * baseline offset, and is drawn twice when the font has an overstrike. Panels draw only their
 * sunken edge, while labels and radio buttons paint their own text in their fixed colour and in
 * the font that set_control_font hands them.
 */
#include "qt_controls.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

// The low byte is red, then green, then blue, so colorref(0, 0, 255) gives QColor(0, 0, 255).
QColor qt_colour(std::uint32_t colorref) {
    return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>(colorref >> 8 & 0xFF),
                  static_cast<int>(colorref >> 16 & 0xFF));
}

void draw_control_text(QPainter& painter, const QRect& rect, int alignment, const QString& text,
                       const ControlFont& font, const QColor& colour) {
    const int flags = alignment | Qt::TextSingleLine | Qt::TextShowMnemonic;
    painter.setFont(font.font);
    painter.setPen(colour);
    // The rectangle moves only vertically, by baseline_shift's result for this font, alignment and
    // height.
    const QRect placed = rect.translated(0, baseline_shift(font, alignment, rect.height()));
    painter.drawText(placed, flags, text);
    if (font.overstrike > 0) {
        // A second pass, shifted right by overstrike, thickens the strokes.
        painter.drawText(QRectF(placed).translated(font.overstrike, 0), flags, text);
    }
}

PanelWidget::PanelWidget(QWidget* parent, bool own_background, Bevel bevel) : QWidget(parent), bevel_(bevel) {
    // Only a panel with its own background fills it; otherwise the parent shows through.
    setAutoFillBackground(own_background);
}

void PanelWidget::paintEvent(QPaintEvent*) {
    if (bevel_ == Bevel::none) {
        return;
    }
    // One sunken line: shadow on the top and left edges, highlight on the
    // bottom and right ones (drawn last, as the window system does).
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const QColor shadow = qt_colour(colour_bevel_shadow);
    const QColor highlight = qt_colour(colour_bevel_highlight);
    painter.fillRect(QRect(0, 0, w, 1), shadow);
    painter.fillRect(QRect(0, 0, 1, h), shadow);
    // On a 10 x 4 panel the highlight takes row 3 and column 9, overwriting the shadow at two
    // corners.
    painter.fillRect(QRect(0, h - 1, w, 1), highlight);
    painter.fillRect(QRect(w - 1, 0, 1, h), highlight);
}

GroupWidget::GroupWidget(QWidget* parent) : QWidget(parent) {}

TextLabel::TextLabel(QWidget* parent, const QColor& colour) : QLabel(parent), colour_(colour) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TextLabel::set_control_font(const ControlFont& font) {
    font_ = font;
    setFont(font.font);
    update();
}

void TextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw_control_text(painter, contentsRect(), Qt::AlignLeft | Qt::AlignTop, text(), font_, colour_);
}

ChoiceButton::ChoiceButton(QWidget* parent, const QColor& colour) : QRadioButton(parent), colour_(colour) {}

void ChoiceButton::set_control_font(const ControlFont& font) {
    font_ = font;
    setFont(font.font);
    update();
}

int ChoiceButton::text_room() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this).width();
}

void ChoiceButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &indicator, &painter, this);

    const QRect contents = style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this);
    // A disabled button uses the palette's disabled text colour instead of the described one.
    const QColor colour = isEnabled() ? colour_ : palette().color(QPalette::Disabled, QPalette::WindowText);
    draw_control_text(painter, contents, Qt::AlignLeft | Qt::AlignVCenter, text(), font_, colour);

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies only the base QStyleOption part: state, palette and direction.
        focus.QStyleOption::operator=(option);
        const int text_height = QFontMetrics(font_.font).height();
        // The frame hugs the text and is clipped to the widget: text 13 high in a 17-high button
        // gives top 1 and height 15.
        focus.rect = QRect(contents.left(), (height() - text_height) / 2 - 1, text_width(font_, text()) + 3,
                           text_height + 2)
                         .intersected(rect());
        focus.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
