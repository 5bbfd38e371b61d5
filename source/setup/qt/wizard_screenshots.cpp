// quillon_wizard_screenshots SETUP_ARCHIVE DISKETTE DIRECTORY
//
// Pictures of the wizard's four pages for the manuals, taken offscreen from
// the real window as a user walks through it: page 1 as shown, the drive page,
// the building page half way through a real build, and the completed page.
// The build reads its setup image from SETUP_ARCHIVE (an archive whose first
// member is the setup image) and writes a scratch copy of DISKETTE, standing
// in for drive A:. Writes DIRECTORY/wizard-page-1.png to wizard-page-4.png,
// each under a temporary name first, so a failed run leaves no picture.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform.h"
#include "qt_wizard_view.h"
#include "tfmainform.h"

namespace {

constexpr int page_count = 4;
constexpr int building_position = 50;  // the bar half way

int fail(const std::string& why) {
    std::fprintf(stderr, "quillon_wizard_screenshots: %s\n", why.c_str());
    return 1;
}

void click(QtWizardView& view, Control control) {
    if (auto* button = qobject_cast<QAbstractButton*>(view.widget(control))) {
        button->click();
    }
}

QImage picture_of(QtWizardView& view) {
    QCoreApplication::processEvents();
    return view.window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::filesystem::path picture_path(const std::filesystem::path& directory, int page) {
    return directory / ("wizard-page-" + std::to_string(page + 1) + ".png");
}

// The picture with a palette of its 256 most frequent colours: a third of the
// size as a PNG. The window has few colours; only the rarest shades of
// smoothed text, if any, give way to their nearest neighbour.
QImage with_palette(const QImage& picture) {
    std::unordered_map<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            ++counts[line[x] | 0xFF000000u];
        }
    }
    std::vector<std::pair<QRgb, int>> by_count(counts.begin(), counts.end());
    std::sort(by_count.begin(), by_count.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QList<QRgb> palette;
    for (std::size_t i = 0; i < by_count.size() && i < 256; ++i) {
        palette.append(by_count[i].first);
    }
    std::unordered_map<QRgb, int> index_of;
    for (const auto& [colour, count] : by_count) {
        int best = 0;
        long best_distance = -1;
        for (int i = 0; i < palette.size(); ++i) {
            const long dr = qRed(colour) - qRed(palette[i]);
            const long dg = qGreen(colour) - qGreen(palette[i]);
            const long db = qBlue(colour) - qBlue(palette[i]);
            const long distance = dr * dr + dg * dg + db * db;
            if (best_distance < 0 || distance < best_distance) {
                best = i;
                best_distance = distance;
            }
        }
        index_of[colour] = best;
    }
    QImage indexed(picture.size(), QImage::Format_Indexed8);
    indexed.setColorTable(palette);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            out[x] = static_cast<uchar>(index_of[line[x] | 0xFF000000u]);
        }
    }
    return indexed;
}

bool save(const QImage& image, const std::filesystem::path& path) {
    const std::filesystem::path part = path.string() + ".part";
    if (!with_palette(image).save(QString::fromStdString(part.string()), "PNG", 0)) {
        std::filesystem::remove(part);
        return false;
    }
    std::error_code error;
    std::filesystem::rename(part, path, error);
    if (error) {
        std::filesystem::remove(part, error);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: quillon_wizard_screenshots SETUP_ARCHIVE DISKETTE DIRECTORY\n", stderr);
        return 2;
    }
    const std::string archive = argv[1];
    const std::filesystem::path diskette = argv[2];
    const std::filesystem::path directory = argv[3];
    std::error_code error;
    if (!std::filesystem::is_regular_file(archive, error)) {
        return fail("no setup archive at " + archive);
    }
    if (!std::filesystem::is_directory(directory, error)) {
        return fail("no directory " + directory.string());
    }
    const std::filesystem::path drive = directory / "scratch-drive-a.img";
    if (!std::filesystem::copy_file(diskette, drive, std::filesystem::copy_options::overwrite_existing, error)) {
        return fail("cannot copy the diskette " + diskette.string() + " to " + drive.string() + ": " +
                    error.message());
    }

    // Offscreen at scale 1 whatever the caller's display, so that the pictures
    // have the window's own size and do not depend on who builds them.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* variable : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR",
                                 "QT_ENABLE_HIGHDPI_SCALING", test_pump_delay_variable}) {
        qunsetenv(variable);
    }
    ::setenv("QUILLON_DRIVE_A", drive.c_str(), 1);
    platform::set_executable_path(archive);

    int status = 0;
    {
        QApplication application(argc, argv);
        // It clicks through the pages at once: no press is a double-click's second.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        QtWizardView view;
        view.set_application_title(application_title_text());
        TFMainform form(view);

        // A message box means the walk went wrong; nobody is there to answer it.
        std::string box_texts;
        QTimer box_closer;
        QObject::connect(&box_closer, &QTimer::timeout, [&box_texts] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                box_texts += (box_texts.empty() ? "\"" : "; \"") + box->text().toStdString() + "\"";
                box->reject();
            }
        });
        box_closer.start(20);

        std::array<QImage, page_count> pictures;  // page 1 at index 0
        QImage& building = pictures[2];
        auto* bar = qobject_cast<QProgressBar*>(view.widget(Control::PBStatus));
        QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
            if (value >= building_position && building.isNull()) {
                building = picture_of(view);  // the build goes on once the picture is taken
            }
        });

        view.window()->show();
        pictures[0] = picture_of(view);
        click(view, Control::RBBUILD);
        click(view, Control::BNext);
        if (form.Page == WizardPage::drive) {
            pictures[1] = picture_of(view);
            click(view, Control::BNext);  // the build runs inside this click
        }
        if (form.Page == WizardPage::complete) {
            pictures[3] = picture_of(view);
        }
        box_closer.stop();

        if (!box_texts.empty()) {
            status = fail("the wizard showed " + box_texts);
        } else if (form.Page != WizardPage::complete) {
            status = fail("the wizard did not reach its last page");
        } else {
            for (int page = 0; page < page_count && status == 0; ++page) {
                if (pictures[page].isNull()) {
                    status = fail("no picture of page " + std::to_string(page + 1));
                } else if (!save(pictures[page], picture_path(directory, page))) {
                    status = fail("cannot write " + picture_path(directory, page).string());
                }
            }
        }
    }
    if (status != 0) {
        for (int page = 0; page < page_count; ++page) {
            std::filesystem::remove(picture_path(directory, page), error);  // no half set
        }
    }
    std::filesystem::remove(drive, error);
    return status;
}
