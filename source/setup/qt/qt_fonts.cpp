#include "qt_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>
#include <cmath>
#include <utility>

namespace {

constexpr const char* bitmap_family = "MS Sans Serif";
constexpr const char* outline_family = "Tahoma";
constexpr int smallest_fitted_size = 7;

// Outline fonts closest to Tahoma in width and height, best first.
const QStringList& outline_substitutes() {
    static const QStringList substitutes = {outline_family, "DejaVu Sans Condensed", "Liberation Sans Narrow",
                                            "Liberation Sans", "Arimo", "DejaVu Sans"};
    return substitutes;
}

bool bitmap_font_available() {
    return QFontDatabase::hasFamily(bitmap_family) && !QFontDatabase::isScalable(bitmap_family);
}

QString outline_family_available() {
    for (const QString& family : outline_substitutes()) {
        if (QFontDatabase::hasFamily(family)) {
            return family;
        }
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QString plain_text(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;  // "&&" stands for one '&', "&x" underlines x
        }
        plain += text[i];
    }
    return plain;
}

}  // namespace

void load_wizard_fonts() {
    // Not the bold Tahoma beside them: it is a wider regular face, and the
    // emboldened regular one looks much more like bold Tahoma.
    const std::pair<const char*, const char*> fonts[] = {{bitmap_family, "ms_sans_serif.ttf"},
                                                         {outline_family, "tahoma.ttf"}};
    for (const auto& [family, file] : fonts) {
        if (!QFontDatabase::hasFamily(QString::fromLatin1(family))) {
            QFontDatabase::addApplicationFont(QString::fromLatin1(wine_font_directory) + QLatin1String(file));
        }
    }
}

ControlFont control_font(const FontDescription& description, std::uint8_t style, double device_pixel_ratio) {
    ControlFont result;
    const bool bold = (style & font_bold) != 0;
    const bool bitmap_wanted = QLatin1String(description.family) == QLatin1String(bitmap_family);
    // Text is laid out as the window system does it: no ligatures, no kerning.
    if (bitmap_wanted && device_pixel_ratio <= 1.0 && bitmap_font_available()) {
        QFont font(bitmap_family);
        font.setPixelSize(description.pixel_height);
        font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferBitmap | QFont::NoFontMerging | QFont::PreferNoShaping));
        font.setUnderline((style & font_underline) != 0);
        if (bold) {
            // Each character one pixel wider, drawn twice.
            font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
            result.overstrike = 1;
        }
        result.font = font;
        result.bitmap = true;
        return result;
    }
    QFont font(outline_family_available());
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPixelSize(description.pixel_height);
    font.setBold(bold);
    font.setUnderline((style & font_underline) != 0);
    result.font = font;
    if (bold && device_pixel_ratio > 1.0) {
        result.overstrike = 1.0 / device_pixel_ratio;
    }
    return result;
}

int text_width(const ControlFont& font, const QString& text) {
    return QFontMetrics(font.font).horizontalAdvance(plain_text(text)) + static_cast<int>(std::ceil(font.overstrike));
}

void fit_font(ControlFont& font, const QString& text, int width) {
    if (font.bitmap) {
        return;
    }
    while (text_width(font, text) > width && font.font.pixelSize() > smallest_fitted_size) {
        font.font.setPixelSize(font.font.pixelSize() - 1);
    }
}
