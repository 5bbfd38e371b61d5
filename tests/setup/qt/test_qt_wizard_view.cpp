// The wizard's Qt window, offscreen: the controls as described, the pages
// under mouse and keyboard, the real modal boxes, the bar's colour, the
// banner, and a whole diskette build through the window.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRawFont>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "floppy_test_support.h"
#include "platform.h"
#include "qt_controls.h"
#include "qt_wizard_application.h"
#include "qt_wizard_view.h"
#include "tfmainform.h"

namespace {

using floppy_test::ScratchDir;

// One application for all cases, offscreen unless the caller chose a platform.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        application_ = std::make_unique<WizardApplication>(argc_, argv_);
        // The cases click at machine speed, as a user who looks at each page
        // first would; the one case about double-clicks sets the time itself.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[20] = "test_qt_wizard_view";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<WizardApplication> application_;
};
[[maybe_unused]] ::testing::Environment* const qt_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A modal box as it stood on the screen.
struct SeenBox {
    QString title;
    QString text;
    QSet<QMessageBox::StandardButton> buttons;
    QMessageBox::Icon icon;
    QWidget* owner;
};

// Answers the modal boxes as they come up, polled from a timer, with the
// given answers in order, and records each box. A box beyond the answers is
// left with its escape button.
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::vector<QMessageBox::StandardButton> answers) : answers_(std::move(answers)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(10);
    }
    const std::vector<SeenBox>& seen() const { return seen_; }

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        SeenBox seen{box->windowTitle(), box->text(), {}, box->icon(), box->parentWidget()};
        for (QAbstractButton* button : box->buttons()) {
            seen.buttons.insert(box->standardButton(button));
        }
        seen_.push_back(seen);
        QAbstractButton* answer = next_ < answers_.size() ? box->button(answers_[next_++]) : nullptr;
        if (answer == nullptr) {
            answer = box->escapeButton();
        }
        answer->click();
    }

    std::vector<QMessageBox::StandardButton> answers_;
    std::size_t next_ = 0;
    std::vector<SeenBox> seen_;
    QTimer timer_;
};

QString text_of(const char* text) {
    return QString::fromLatin1(text);
}

bool wine_fonts_installed() {
    const QString directory = QString::fromLatin1(wine_font_directory);
    return QFile::exists(directory + "ms_sans_serif.ttf") && QFile::exists(directory + "tahoma.ttf");
}

class QtWizardViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_executable_ = platform::executable_path();
        platform::set_executable_path(SETUP_PROGRAM);
        drive_ = scratch_.file("drive-a.img");  // no diskette until a case makes one
        ::setenv("QUILLON_DRIVE_A", drive_.c_str(), 1);
        view_ = std::make_unique<QtWizardView>();
        view_->set_application_title(application_title_text());
        form_ = std::make_unique<TFMainform>(*view_);
        view_->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view_->window()));
    }

    void TearDown() override {
        view_.reset();
        form_.reset();
        ::unsetenv("QUILLON_DRIVE_A");
        platform::set_executable_path(saved_executable_);
    }

    QWidget* widget(Control control) const { return view_->widget(control); }
    bool shown(Control control) const { return widget(control)->isVisible(); }
    QString caption(Control control) const { return QString::fromStdString(view_->caption(control)); }

    void click(Control control) {
        QWidget* target = widget(control);
        // A radio button answers clicks on its indicator and text, not on the
        // empty rest of its row.
        const QPoint where = qobject_cast<QRadioButton*>(target) != nullptr ? QPoint(8, target->height() / 2)
                                                                           : target->rect().center();
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, where);
    }

    void make_diskette() {
        floppy_test::write_image(drive_, floppy_test::boot_sector(0xF0, 2880, 18, 2), 2880);
    }

    // Page 1 with the build chosen, then Next: the drive page.
    void go_to_drive_page() {
        click(Control::RBBUILD);
        click(Control::BNext);
        ASSERT_TRUE(shown(Control::Panel3));
    }

    ScratchDir scratch_;
    std::string drive_;
    std::string saved_executable_;
    std::unique_ptr<QtWizardView> view_;
    std::unique_ptr<TFMainform> form_;
};

TEST_F(QtWizardViewTest, EveryControlStandsWhereDescribedWithItsText) {
    const FormDescription& form = mainform_description();
    for (std::size_t i = 0; i < control_count; ++i) {
        const ControlDescription& d = form.controls[i];
        SCOPED_TRACE(d.name);
        QWidget* control = widget(d.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->objectName(), text_of(d.name));
        QWidget* parent = d.parent == on_form ? view_->window() : widget(d.parent);
        ASSERT_TRUE(parent->isAncestorOf(control));
        const QPoint at = control->mapTo(parent, QPoint(0, 0));
        EXPECT_EQ(at, QPoint(d.place.left, d.place.top));
        EXPECT_EQ(control->height(), d.place.height);
        if (d.kind == ControlKind::drop_down_list) {
            EXPECT_GE(control->width(), d.place.width);  // wider only where an entry needs it
        } else {
            EXPECT_EQ(control->width(), d.place.width);
        }
        EXPECT_EQ(control->focusPolicy(), d.tab_order >= 0 ? Qt::StrongFocus : Qt::NoFocus);

        // The background it shows, its own or its parent's, as the rules have it.
        const std::uint32_t shown_background = mainform_rules().background_of(d.id);
        EXPECT_EQ(control->palette().color(QPalette::Window),
                  shown_background == colour_button_face ? QApplication::palette().color(QPalette::Button)
                                                         : qt_colour(shown_background));

        switch (d.kind) {
        case ControlKind::image: {
            const QPixmap picture = qobject_cast<QLabel*>(control)->pixmap();
            EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(d.place.width, d.place.height));
            break;
        }
        case ControlKind::panel:
            if (d.background != colour_parent) {
                EXPECT_TRUE(control->autoFillBackground());
                EXPECT_EQ(control->palette().color(QPalette::Window), qt_colour(d.background));
            } else {
                EXPECT_FALSE(control->autoFillBackground());
            }
            break;
        case ControlKind::label:
            EXPECT_EQ(qobject_cast<QLabel*>(control)->text(), text_of(d.text));
            break;
        case ControlKind::button:
            EXPECT_NE(qobject_cast<QPushButton*>(control), nullptr);
            EXPECT_EQ(qobject_cast<QAbstractButton*>(control)->text(), text_of(d.text));
            break;
        case ControlKind::radio_button: {
            auto* choice = qobject_cast<QRadioButton*>(control);
            ASSERT_NE(choice, nullptr);
            EXPECT_EQ(choice->text(), text_of(d.text));
            EXPECT_EQ(choice->isChecked(), d.checked);
            break;
        }
        case ControlKind::drop_down_list: {
            auto* list = qobject_cast<QComboBox*>(control);
            ASSERT_NE(list, nullptr);
            EXPECT_FALSE(list->isEditable());
            ASSERT_EQ(list->count(), d.item_count);
            for (int item = 0; item < d.item_count; ++item) {
                EXPECT_EQ(list->itemText(item), text_of(d.items[item]));
            }
            break;
        }
        case ControlKind::progress_bar: {
            auto* bar = qobject_cast<QProgressBar*>(control);
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->minimum(), 0);
            EXPECT_EQ(bar->maximum(), d.range_max);
            EXPECT_FALSE(bar->isTextVisible());
            break;
        }
        }
    }
}

TEST_F(QtWizardViewTest, TextsAreInTheDescribedFonts) {
    if (!wine_fonts_installed()) {
        GTEST_SKIP() << "the fonts of " << wine_font_directory << " (Debian package fonts-wine) are missing";
    }
    const bool dense = qApp->devicePixelRatio() > 1.0;
    for (std::size_t i = 0; i < control_count; ++i) {
        const ControlDescription& d = mainform_description().controls[i];
        if (d.kind != ControlKind::label && d.kind != ControlKind::button && d.kind != ControlKind::radio_button) {
            continue;
        }
        SCOPED_TRACE(d.name);
        const ControlFont& font = view_->control_font(d.id);
        const QFont& own = widget(d.id)->font();
        EXPECT_EQ(own.family(), font.font.family());
        EXPECT_EQ(own.pixelSize(), font.font.pixelSize());
        EXPECT_EQ(own.bold(), font.font.bold());
        EXPECT_EQ(own.underline(), font.font.underline());
        EXPECT_EQ(own.letterSpacing(), font.font.letterSpacing());
        // The bitmap font serves at its own size only; denser screens get its
        // outline successor.
        const bool bitmap = QLatin1String(d.font.family) == QLatin1String("MS Sans Serif") && !dense;
        const QFontInfo info(font.font);
        EXPECT_EQ(info.family(), bitmap ? QString("MS Sans Serif") : QString("Tahoma"));
        EXPECT_EQ(font.bitmap, bitmap);
        EXPECT_EQ(font.font.pixelSize(), d.font.pixel_height);
        if (bitmap) {
            EXPECT_EQ(QFontMetrics(font.font).ascent(), d.font.pixel_height);  // 11 px characters in a 13 px cell
        } else {
            EXPECT_EQ(info.pixelSize(), d.font.pixel_height);
        }
        const bool bold = (d.font.style & font_bold) != 0;
        EXPECT_EQ(bitmap ? font.overstrike > 0 : info.bold(), bold);
        // Only the bitmap font, which has no bold face, is emboldened by
        // drawing it twice; bold outline text is drawn in Tahoma's bold face.
        EXPECT_EQ(font.overstrike, bold && bitmap ? 1.0 : 0.0);
        if (!bitmap) {
            EXPECT_EQ(QRawFont::fromFont(font.font).styleName(), bold ? QString("Bold") : QString("Regular"));
        }
        EXPECT_EQ(font.font.underline(), (d.font.style & font_underline) != 0);
    }
    // The bold face's own widths: the regular face drawn thicker is 30 px
    // narrower on the first heading.
    if (!dense) {
        const ControlFont& heading = view_->control_font(Control::Label6);
        EXPECT_NEAR(text_width(heading, QStringLiteral("Welcome to the Quillon")), 226, 3);
        // Baselines where the window system puts them: Tahoma's ascent on
        // Windows is 19 px at 19 px, 16 px at 16 px.
        EXPECT_EQ(heading.windows_ascent, 19);
        EXPECT_EQ(view_->control_font(Control::Label19).windows_ascent, 16);
    }
}

TEST_F(QtWizardViewTest, NoTextIsClipped) {
    // The start-up texts, and the texts the window shows when started from the CD-ROM.
    view_->set_caption(Control::Label20, "Quillon Setup diskette instead.");
    view_->set_caption(Control::Label7, "CD-ROM and Manuals");
    view_->set_caption(Control::Label13, "To install Quillon, you will need to restart your system to boot this CD-ROM.");
    view_->set_caption(Control::Label14, "If your system does not support bootable CD-ROM, then you will need to build a");
    view_->set_caption(Control::BNext, caption_finish);
    for (std::size_t i = 0; i < control_count; ++i) {
        const ControlDescription& d = mainform_description().controls[i];
        SCOPED_TRACE(d.name);
        QWidget* control = widget(d.id);
        const ControlFont& font = view_->control_font(d.id);
        const int line_height = QFontMetrics(font.font).height();
        if (wine_fonts_installed()) {
            EXPECT_EQ(font.font.pixelSize(), d.font.pixel_height);  // the design's fonts fit unshrunk
        }
        switch (d.kind) {
        case ControlKind::label: {
            const QString text = qobject_cast<QLabel*>(control)->text();
            EXPECT_LE(text_width(font, text), control->width()) << text.toStdString();
            EXPECT_LE(line_height, control->height());
            break;
        }
        case ControlKind::radio_button: {
            auto* choice = static_cast<ChoiceButton*>(control);
            EXPECT_LE(text_width(font, choice->text()), choice->text_room());
            EXPECT_LE(line_height, control->height());
            break;
        }
        case ControlKind::button: {
            const int margins = 2 * control->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, control);
            EXPECT_LE(text_width(font, qobject_cast<QPushButton*>(control)->text()), control->width() - margins);
            EXPECT_LE(line_height, control->height());
            break;
        }
        case ControlKind::drop_down_list: {
            auto* list = qobject_cast<QComboBox*>(control);
            for (int item = 0; item < list->count(); ++item) {
                list->setCurrentIndex(item);
                EXPECT_GE(list->width(), list->sizeHint().width()) << list->currentText().toStdString();
            }
            break;
        }
        default:
            break;
        }
    }
}

TEST(QtWizardFonts, SubstitutesFitWhereTheFreeFontsAreMissing) {
    QFontDatabase::removeAllApplicationFonts();
    const QString tahoma_file = QString::fromLatin1(wine_font_directory) + "tahoma.ttf";
    const std::vector<std::pair<Control, const char*>> texts = {
        {Control::Label8, nullptr},  // the widest texts, bold and regular
        {Control::Label13, nullptr},
        {Control::Label14, "If your system does not support bootable CD-ROM, then you will need to build a"},
        {Control::Label2, nullptr},
        {Control::Label22, nullptr},
        {Control::RBGSHTML, nullptr},
        {Control::Label19, nullptr},
    };
    for (const auto& [control, other_text] : texts) {
        const ControlDescription& d = describe(control);
        SCOPED_TRACE(d.name);
        const QString text = QString::fromLatin1(other_text != nullptr ? other_text : d.text);
        for (double ratio : {1.0, 2.0}) {
            ControlFont font = control_font(d.font, d.font.style, ratio);
            EXPECT_FALSE(font.bitmap);
            const QString family = QFontInfo(font.font).family();
            EXPECT_NE(family, QString("MS Sans Serif"));
            if (!QFontDatabase::hasFamily("Tahoma")) {
                EXPECT_NE(family, QString("Tahoma"));
            }
            fit_font(font, text, d.place.width - 20);  // room as a radio button leaves it
            EXPECT_LE(text_width(font, text), d.place.width - 20) << family.toStdString();
            EXPECT_LE(QFontMetrics(font.font).height(), d.place.height);
        }
    }
    load_wizard_fonts();  // back for the cases that follow
    if (QFile::exists(tahoma_file)) {
        EXPECT_TRUE(QFontDatabase::hasFamily("Tahoma"));
    }
}

TEST_F(QtWizardViewTest, WindowIsFixedCentredAndHasOnlyACloseBox) {
    QWidget* window = view_->window();
    EXPECT_EQ(window->size(), QSize(577, 356));
    EXPECT_EQ(window->minimumSize(), window->size());
    EXPECT_EQ(window->maximumSize(), window->size());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->windowTitle(), QString("Quillon 1.01k"));
    const QRect area = window->screen()->availableGeometry();
    EXPECT_EQ(window->x(), area.x() + (area.width() - window->width()) / 2);
    EXPECT_EQ(window->y(), area.y() + (area.height() - window->height()) / 2);
    // The system's button face, as the buttons and message boxes have it.
    EXPECT_EQ(mainform_description().background, colour_button_face);
    const QColor face = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(window->palette().color(QPalette::Window), face);
    EXPECT_EQ(widget(Control::BNext)->palette().color(QPalette::Button), face);
    const QImage picture = window->grab().toImage();
    EXPECT_EQ(picture.pixelColor(static_cast<int>(300 * picture.devicePixelRatio()),
                                 static_cast<int>(351 * picture.devicePixelRatio())),
              face);
}

TEST_F(QtWizardViewTest, ClicksMoveThroughThePages) {
    EXPECT_TRUE(shown(Control::Panel1));
    EXPECT_FALSE(widget(Control::BBack)->isEnabled());
    EXPECT_EQ(caption(Control::BCancel), "Close");
    EXPECT_EQ(view_->selected_text(Control::CBDrive), "A:");

    click(Control::RBBUILD);
    EXPECT_TRUE(view_->checked(Control::RBBUILD));
    EXPECT_FALSE(view_->checked(Control::RBGSHTML));  // one group
    click(Control::BNext);
    EXPECT_TRUE(shown(Control::Panel3));
    for (Control other : {Control::Panel1, Control::Panel4, Control::Panel5}) {
        EXPECT_FALSE(shown(other));
    }
    EXPECT_TRUE(widget(Control::BBack)->isEnabled());
    EXPECT_EQ(caption(Control::BCancel), "Cancel");

    // The drive list: the second entry picked with the mouse.
    auto* list = qobject_cast<QComboBox*>(widget(Control::CBDrive));
    list->setCurrentIndex(1);
    EXPECT_EQ(view_->selected_text(Control::CBDrive), "B:");

    click(Control::BBack);
    EXPECT_TRUE(shown(Control::Panel1));
    EXPECT_FALSE(shown(Control::Panel3));
    EXPECT_FALSE(widget(Control::BBack)->isEnabled());
    EXPECT_TRUE(widget(Control::BNext)->isEnabled());
    EXPECT_EQ(caption(Control::BCancel), "Close");
    EXPECT_EQ(form_->Page, 1);
}

TEST_F(QtWizardViewTest, EnterPressesNextAndEscapeAsksBeforeClosing) {
    click(Control::RBBUILD);
    QTest::keyClick(widget(Control::RBBUILD), Qt::Key_Return);
    EXPECT_TRUE(shown(Control::Panel3));

    {
        BoxAnswerer answerer({QMessageBox::No});
        QTest::keyClick(widget(Control::CBDrive), Qt::Key_Escape);
        ASSERT_EQ(answerer.seen().size(), 1U);
        EXPECT_EQ(answerer.seen()[0].text, text_of(text_exit));
    }
    EXPECT_TRUE(view_->window()->isVisible());

    // A focused button takes Enter itself.
    widget(Control::BBack)->setFocus();
    QTest::keyClick(widget(Control::BBack), Qt::Key_Return);
    EXPECT_TRUE(shown(Control::Panel1));
}

TEST_F(QtWizardViewTest, TabVisitsTheEnabledControlsInTheirOrder) {
    QApplication::setActiveWindow(view_->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view_->window()));
    const auto tab_from = [&](Control start, int presses) {
        widget(start)->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return QApplication::focusWidget();
    };
    // Page 1: the checked choice (one stop for the group), Back is disabled.
    EXPECT_EQ(tab_from(Control::RBGSHTML, 1), widget(Control::BNext));
    EXPECT_EQ(tab_from(Control::RBGSHTML, 2), widget(Control::BCancel));
    EXPECT_EQ(tab_from(Control::RBGSHTML, 3), widget(Control::RBGSHTML));
    // Page 2: the drive list, then the three buttons.
    go_to_drive_page();
    EXPECT_EQ(tab_from(Control::CBDrive, 1), widget(Control::BBack));
    EXPECT_EQ(tab_from(Control::CBDrive, 2), widget(Control::BNext));
    EXPECT_EQ(tab_from(Control::CBDrive, 3), widget(Control::BCancel));
    EXPECT_EQ(tab_from(Control::CBDrive, 4), widget(Control::CBDrive));
}

TEST_F(QtWizardViewTest, EscapedExceptionIsShownInTheStandardBox) {
    BoxAnswerer answerer({QMessageBox::Ok});
    view_->show_exception(std::runtime_error("out of luck"));
    ASSERT_EQ(answerer.seen().size(), 1U);
    EXPECT_EQ(answerer.seen()[0].title, "Quillon 1.01k");
    EXPECT_EQ(answerer.seen()[0].text, "out of luck");
    EXPECT_EQ(answerer.seen()[0].icon, QMessageBox::Critical);
}

TEST_F(QtWizardViewTest, ExceptionEscapingAnEventHandlerIsShownAndTheWindowGoesOn) {
    struct NotStandard {};
    // A standard exception shows its text; one of no standard type, the
    // program's own words.
    const std::pair<std::function<void()>, QString> cases[] = {
        {[] { throw std::runtime_error("out of luck"); }, "out of luck"},
        {[] { throw NotStandard{}; }, text_of(text_unknown_exception)},
    };
    for (const auto& [handler, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        BoxAnswerer answerer({QMessageBox::Ok});
        QTimer::singleShot(0, view_->window(), handler);
        QTest::qWait(100);
        ASSERT_EQ(answerer.seen().size(), 1U);
        EXPECT_EQ(answerer.seen()[0].title, "Quillon 1.01k");
        EXPECT_EQ(answerer.seen()[0].text, text);
        EXPECT_EQ(answerer.seen()[0].icon, QMessageBox::Critical);
    }
    // The window still answers its buttons.
    go_to_drive_page();
    EXPECT_EQ(form_->Page, 2);
}

TEST_F(QtWizardViewTest, ExitQuestionIsAModalBoxOwnedByTheWindow) {
    {
        BoxAnswerer answerer({QMessageBox::No});
        view_->request_close();
        ASSERT_EQ(answerer.seen().size(), 1U);
        const SeenBox& box = answerer.seen()[0];
        EXPECT_EQ(box.title, text_of(caption_confirm));
        EXPECT_EQ(box.text, text_of(text_exit));
        EXPECT_EQ(box.buttons, (QSet<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}));
        EXPECT_EQ(box.icon, QMessageBox::NoIcon);
        EXPECT_EQ(box.owner, view_->window());
    }
    EXPECT_TRUE(view_->window()->isVisible());
    {
        BoxAnswerer answerer({QMessageBox::Yes});
        QTest::mouseClick(widget(Control::BCancel), Qt::LeftButton);
        ASSERT_EQ(answerer.seen().size(), 1U);
    }
    EXPECT_FALSE(view_->window()->isVisible());
}

TEST_F(QtWizardViewTest, FailedBuildShowsTheErrorBoxAndReturnsToTheDrivePage) {
    go_to_drive_page();
    BoxAnswerer answerer({QMessageBox::Ok});
    click(Control::BNext);  // no diskette in drive A:
    ASSERT_EQ(answerer.seen().size(), 1U);
    const SeenBox& box = answerer.seen()[0];
    EXPECT_EQ(box.title, text_of(caption_error));
    EXPECT_EQ(box.text, text_of(text_unable_to_open_drive));
    EXPECT_EQ(box.buttons, (QSet<QMessageBox::StandardButton>{QMessageBox::Ok}));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.owner, view_->window());
    EXPECT_TRUE(shown(Control::Panel3));
    EXPECT_TRUE(widget(Control::BNext)->isEnabled());
    EXPECT_TRUE(widget(Control::BBack)->isEnabled());
}

TEST_F(QtWizardViewTest, LibraryReportComesBeforeTheWizardMessage) {
    // A program file without an archive: the archive's report, through the
    // platform layer, then the wizard's own message; both in boxes of the window.
    const std::string program = scratch_.file("plain-setup.exe");
    floppy_test::write_file(program, std::vector<std::uint8_t>(4096, 0x90));
    platform::set_executable_path(program);
    make_diskette();
    go_to_drive_page();
    BoxAnswerer answerer({QMessageBox::Ok, QMessageBox::Ok});
    click(Control::BNext);
    ASSERT_EQ(answerer.seen().size(), 2U);
    EXPECT_NE(answerer.seen()[0].text, text_of(text_corrupted));
    EXPECT_EQ(answerer.seen()[0].owner, view_->window());
    EXPECT_EQ(answerer.seen()[1].text, text_of(text_corrupted));
    EXPECT_EQ(answerer.seen()[1].title, text_of(caption_error));
    EXPECT_TRUE(shown(Control::Panel3));
}

TEST_F(QtWizardViewTest, BuildThroughTheWindowWritesTheCarriedDiskette) {
    make_diskette();
    go_to_drive_page();
    // Progress as the bar shows it, read while the build dispatches messages.
    std::vector<int> shown_progress;
    auto* bar = qobject_cast<QProgressBar*>(widget(Control::PBStatus));
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) { shown_progress.push_back(value); });
    BoxAnswerer answerer({});
    click(Control::BNext);
    EXPECT_TRUE(answerer.seen().empty());
    EXPECT_TRUE(shown(Control::Panel5));
    EXPECT_EQ(caption(Control::BNext), "&Finish");
    EXPECT_FALSE(widget(Control::BCancel)->isEnabled());
    EXPECT_EQ(bar->value(), 0);
    ASSERT_FALSE(shown_progress.empty());
    EXPECT_EQ(*std::max_element(shown_progress.begin(), shown_progress.end()), 100);
    EXPECT_EQ(floppy_test::read_file(drive_), floppy_test::read_file(DISKETTE_IMAGE));

    click(Control::BNext);  // Finish: closes without a question
    EXPECT_TRUE(answerer.seen().empty());
    EXPECT_FALSE(view_->window()->isVisible());
}

TEST_F(QtWizardViewTest, StopQuestionDuringABuildEndsItOnThePageBefore) {
    make_diskette();
    const std::vector<std::uint8_t> before = floppy_test::read_file(drive_);
    go_to_drive_page();
    // A close request once a few cylinders are written, from the build's own dispatch.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (form_->Building && qobject_cast<QProgressBar*>(widget(Control::PBStatus))->value() >= 5) {
            closer.stop();
            view_->request_close();
        }
    });
    closer.start(0);
    BoxAnswerer answerer({QMessageBox::Yes});
    click(Control::BNext);
    ASSERT_EQ(answerer.seen().size(), 1U);
    EXPECT_EQ(answerer.seen()[0].text, text_of(text_stop_building));
    EXPECT_EQ(answerer.seen()[0].title, text_of(caption_confirm));
    EXPECT_TRUE(view_->window()->isVisible());
    EXPECT_TRUE(shown(Control::Panel3));
    EXPECT_FALSE(form_->Building);
    const std::vector<std::uint8_t> after = floppy_test::read_file(drive_);
    EXPECT_NE(after, before);                                     // the build had started writing
    EXPECT_NE(after, floppy_test::read_file(DISKETTE_IMAGE));  // and stopped before the end
}

TEST_F(QtWizardViewTest, LeavingWhileAStopIsPendingClosesOnceTheBuildHasEnded) {
    make_diskette();
    go_to_drive_page();
    // Two close requests during the build: stop it, then leave.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (form_->Building) {
            closer.stop();
            view_->request_close();
            EXPECT_TRUE(form_->Building);  // still on the stack: the window stays
            EXPECT_TRUE(view_->window()->isVisible());
            view_->request_close();
            EXPECT_TRUE(view_->window()->isVisible());
        }
    });
    closer.start(0);
    BoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Yes});
    click(Control::BNext);
    ASSERT_EQ(answerer.seen().size(), 2U);
    EXPECT_EQ(answerer.seen()[0].text, text_of(text_stop_building));
    EXPECT_EQ(answerer.seen()[1].text, text_of(text_exit));
    EXPECT_FALSE(form_->Building);
    EXPECT_FALSE(view_->window()->isVisible());  // closed once the build had returned
}

TEST_F(QtWizardViewTest, BarChunkHasTheExactColour) {
    view_->set_position(Control::PBStatus, 50);
    QWidget* bar = widget(Control::PBStatus);
    const QImage image = bar->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const int middle = static_cast<int>(bar->height() / 2 * ratio);
    EXPECT_EQ(image.pixelColor(static_cast<int>(bar->width() * 0.25 * ratio), middle), QColor(0, 0, 255));
    EXPECT_NE(image.pixelColor(static_cast<int>(bar->width() * 0.9 * ratio), middle), QColor(0, 0, 255));
}

TEST_F(QtWizardViewTest, BannerBarAndChoicesHaveAccessibleNames) {
    const std::pair<Control, const char*> named[] = {
        {Control::Image1, accessible_banner},
        {Control::PBStatus, accessible_progress},
        {Control::RBBUILD, nullptr},  // its group: the parent of the radio buttons
    };
    for (const auto& [control, name] : named) {
        QWidget* target = name != nullptr ? widget(control) : widget(control)->parentWidget();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(target);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), text_of(name != nullptr ? name : accessible_choices));
    }
    // All five choices share that group.
    QWidget* group = widget(Control::RBBUILD)->parentWidget();
    for (Control choice : {Control::RBGSHTML, Control::RBGSPDF, Control::RBAMHTML, Control::RBAMPDF}) {
        EXPECT_EQ(widget(choice)->parentWidget(), group);
    }
}

TEST_F(QtWizardViewTest, BannerIsASixteenColourPictureDrawnSharpAtEachScale) {
    const QImage normal(":/quillon/banner.bmp");
    const QImage dense(":/quillon/banner@2x.bmp");
    ASSERT_EQ(normal.size(), QSize(163, 313));
    ASSERT_EQ(dense.size(), QSize(326, 626));
    for (const QImage* picture : {&normal, &dense}) {
        QSet<QRgb> colours;
        for (int y = 0; y < picture->height(); ++y) {
            for (int x = 0; x < picture->width(); ++x) {
                colours.insert(picture->pixel(x, y));
            }
        }
        EXPECT_LE(colours.size(), 16);
        EXPECT_GE(colours.size(), 4);
    }
    // The large picture is drawn anew, not the small one with doubled pixels.
    EXPECT_NE(dense.convertToFormat(QImage::Format_RGB32),
              normal.scaled(dense.size()).convertToFormat(QImage::Format_RGB32));

    // On the screen, pixel for pixel, in the picture that fits the scale (its
    // last row lies under the separator line).
    const QImage window = view_->window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage& picture = window.devicePixelRatio() > 1.0 ? dense : normal;
    const QRect visible(0, 0, picture.width(), picture.height() - static_cast<int>(window.devicePixelRatio()));
    EXPECT_EQ(window.copy(visible), picture.convertToFormat(QImage::Format_RGB32).copy(visible));
}

// A double-click on Next with the build chosen: the first click shows the
// drive page, the second lands on the Next button of that page and must not
// pass its warning unseen.
TEST_F(QtWizardViewTest, ADoubleClickOnNextStopsAtTheDrivePage) {
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
    make_diskette();
    click(Control::RBBUILD);
    QTest::mouseDClick(widget(Control::BNext), Qt::LeftButton);
    QTest::mouseClick(widget(Control::BNext), Qt::LeftButton);  // and a third, as fast
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
    EXPECT_EQ(form_->Page, 2);
    EXPECT_TRUE(shown(Control::Panel3));
    EXPECT_FALSE(form_->Building);
}

// Each cylinder's step is drawn before the build goes on: the bar repaints at
// every position, not only when the style deems the change large enough.
TEST_F(QtWizardViewTest, TheBarIsRepaintedAtEveryStep) {
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                ++paints;
            }
            return false;
        }
    } counter;
    make_diskette();
    go_to_drive_page();
    auto* bar = qobject_cast<QProgressBar*>(widget(Control::PBStatus));
    ASSERT_NE(bar, nullptr);
    bar->installEventFilter(&counter);
    // Each new position is announced before it is drawn: by the next one the
    // bar must have been painted.
    int steps = 0;
    int paints_at_last_step = 0;
    std::vector<int> unpainted;  // positions that came while the previous one was not yet drawn
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        if (steps > 0 && counter.paints == paints_at_last_step) {
            unpainted.push_back(value);
        }
        ++steps;
        paints_at_last_step = counter.paints;
    });
    click(Control::BNext);
    bar->removeEventFilter(&counter);
    ASSERT_EQ(form_->Page, 4);
    EXPECT_GE(steps, 80);
    EXPECT_TRUE(unpainted.empty()) << unpainted.size() << " positions came before the one ahead was drawn, the first "
                                   << (unpainted.empty() ? 0 : unpainted.front());
}

TEST_F(QtWizardViewTest, PlatformHooksGoThroughTheWindow) {
    bool handled = false;
    QTimer::singleShot(0, [&] { handled = true; });
    platform::dispatch_pending_messages();
    EXPECT_TRUE(handled);

    BoxAnswerer answerer({QMessageBox::No});
    EXPECT_EQ(platform::message_box("Replace it?", "Question", platform::mb_yesno), platform::id_no);
    ASSERT_EQ(answerer.seen().size(), 1U);
    EXPECT_EQ(answerer.seen()[0].title, "Question");
    EXPECT_EQ(answerer.seen()[0].owner, view_->window());
}

}  // namespace
