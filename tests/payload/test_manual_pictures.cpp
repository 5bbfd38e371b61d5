// The pictures of the wizard's pages that the Getting Started Manual shows:
// each has the window's size and shows its page, probed where the form
// description places the page's controls.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <set>
#include <string>

#include "form_description.h"

namespace {

// Where a control lies in the window's client area.
QRect window_rect(Control control) {
    // Climbs the parent chain and adds each container's left and top, stopping at a control placed
    // directly on the form. For example, a control at (10,5) inside a panel at (100,40) that sits
    // on the form ends up at (110,45).
    const ControlDescription* d = &describe(control);
    QRect rect(d->place.left, d->place.top, d->place.width, d->place.height);
    while (d->parent != on_form) {
        d = &describe(d->parent);
        rect.translate(d->place.left, d->place.top);
    }
    return rect;
}

// The loops include right() and bottom(), which QRect defines as left+width-1 and top+height-1, so
// every pixel of the rectangle is visited once. The rectangle is expected to lie inside the image.
int count_pixels(const QImage& image, const QRect& rect, const std::function<bool(QColor)>& wanted) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            count += wanted(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// A pixel counts as ink only when all three channels are below 96. Pure blue (0,0,255) fails the
// blue test, so no pixel can be both dark and pure_blue.
bool dark(QColor c) { return c.red() < 96 && c.green() < 96 && c.blue() < 96; }
bool pure_blue(QColor c) { return c == QColor(0, 0, 255); }

// The number of distinct colours serves as a rough test for content: a plain area has one colour,
// while a banner or combo box is expected to have at least four.
std::set<QRgb> colours_in(const QImage& image, const QRect& rect) {
    std::set<QRgb> colours;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) colours.insert(image.pixel(x, y));
    }
    return colours;
}

// One page's expectations. The page number selects the picture file, the panel must be white at
// its corners, the heading must have dark text, and check_detail judges the rectangle of the
// detail control.
struct PageProbe {
    int page;
    Control panel;
    Control heading;
    Control detail;  // a control that only this page shows
    std::function<void(const QImage&, const QRect&)> check_detail;
};

// A missing or unreadable file gives a null image, which is returned unconverted so the test can
// assert on it. Converting to RGB32 makes pixel comparisons independent of the file's stored
// format.
QImage picture_of_page(int page) {
    const QString path = QString::fromLatin1(PICTURE_DIR) + "/wizard-page-" + QString::number(page) + ".png";
    QImage image(path);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

TEST(ManualPictures, EachShowsItsPageAtTheWindowsSize) {
    const FormDescription& form = mainform_description();
    const PageProbe probes[] = {
        {1, Control::Panel1, Control::Label6, Control::RBBUILD,
         [](const QImage& image, const QRect& rect) { EXPECT_GT(count_pixels(image, rect, dark), 40); }},
        {2, Control::Panel3, Control::Label2, Control::CBDrive,
         [](const QImage& image, const QRect& rect) { EXPECT_GE(colours_in(image, rect).size(), 4u); }},
        {3, Control::Panel4, Control::Label15, Control::PBStatus,
         [](const QImage& image, const QRect& rect) {
             // Half way: about half of the bar's middle row is the bar's blue.
             const QRect row(rect.left(), rect.center().y(), rect.width(), 1);
             const int blue = count_pixels(image, row, pure_blue);
             // For a bar 200 pixels wide, the blue count must lie strictly between 80 and 120.
             EXPECT_GT(blue, rect.width() * 2 / 5);
             EXPECT_LT(blue, rect.width() * 3 / 5);
         }},
        {4, Control::Panel5, Control::Label17, Control::Label22,
         [](const QImage& image, const QRect& rect) { EXPECT_GT(count_pixels(image, rect, pure_blue), 40); }},
    };
    std::set<std::string> seen;
    for (const PageProbe& probe : probes) {
        SCOPED_TRACE("page " + std::to_string(probe.page));
        const QImage image = picture_of_page(probe.page);
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(image.size(), QSize(form.client_width, form.client_height));
        // Compares the raw pixel bytes; a failed insert means two pages have identical pictures.
        EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()))
                        .second)
            << "the same picture as an earlier page";

        EXPECT_GE(colours_in(image, window_rect(Control::Image1)).size(), 4u) << "no banner";
        EXPECT_GT(count_pixels(image, window_rect(Control::Label19), dark), 20) << "no maker's name";
        EXPECT_GT(count_pixels(image, window_rect(probe.heading), dark), 100) << "no heading";
        const QRect panel = window_rect(probe.panel);
        // Probes 8 pixels in from the bottom-right corner and 4 in from the top-left, so the
        // panel's border is not sampled.
        EXPECT_EQ(image.pixelColor(panel.right() - 8, panel.bottom() - 8), QColor(Qt::white)) << "not the page";
        EXPECT_EQ(image.pixelColor(panel.left() + 4, panel.top() + 4), QColor(Qt::white)) << "not the page";
        // Left of the buttons, the window's own face colour: the system's
        // button face (the toolkit's), one colour, not the white page.
        const QRect face(window_rect(Control::BBack).left() - 40, window_rect(Control::BBack).top(), 10, 10);
        // Checks that the form declares the button face as its background, without which the face
        // test below means nothing.
        ASSERT_EQ(form.background, colour_button_face);
        const QColor face_colour = image.pixelColor(face.topLeft());
        EXPECT_NE(face_colour, QColor(Qt::white));
        // A 10x10 square filled with one colour gives exactly 100 matches.
        EXPECT_EQ(count_pixels(image, face, [&](QColor c) { return c == face_colour; }), 100)
            << "the button strip is not the window's face";
        probe.check_detail(image, window_rect(probe.detail));
    }
}

}  // namespace
