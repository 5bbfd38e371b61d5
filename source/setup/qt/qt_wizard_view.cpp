/*
 * Builds the wizard's Qt window from a form description and serves the view interface on it,
 * finding each widget by its Control index. create_window must come first: it derives rules_ from
 * the form, creates the controls in the rules' creation order, fills widgets_, styles_ and fonts_,
 * connects the three buttons and the drive notices to the WizardEvents given, and only then hands
 * the window its events. Most later calls index widgets_ without a check, so they assume the
 * window exists and the control was created. Fonts are rebuilt through apply_font whenever a
 * caption or style changes, since the fitted size depends on both.
 */
#include "qt_wizard_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleHints>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <map>
#include <vector>

#include "image_file_types.h"
#include "platform.h"
#include "qt_controls.h"
#include "qt_message_box.h"
#include "qt_wizard_application.h"
#include "qt_wizard_window.h"

namespace {

// A Control's position in the per-control arrays and in form.controls.
std::size_t index(Control control) {
    return static_cast<std::size_t>(control);
}

QString qt_text(const std::string& text) {
    return QString::fromStdString(text);
}

// A described colour on the screen: the system's button face as the buttons
// and the message boxes have it.
QColor shown_colour(std::uint32_t colour) {
    // colour_button_face follows the current palette's button colour instead of a fixed value;
    // every other colour is converted as given.
    return colour == colour_button_face ? QApplication::palette().color(QPalette::Button) : qt_colour(colour);
}

}  // namespace

QtWizardView::QtWizardView() {
    // Fusion draws the same on every desktop, so the controls do not take on the platform style's
    // look.
    QApplication::setStyle(QStringLiteral("Fusion"));
    load_wizard_fonts();
    // An unset or non-numeric variable reads as 0, meaning no delay; the value is held to 0–1000
    // ms, so 5000 becomes 1000.
    pump_delay_ms_ = std::clamp(qEnvironmentVariableIntValue(test_pump_delay_variable), 0, 1000);
    // Registers only with a WizardApplication; under a plain QApplication nothing is registered.
    if (WizardApplication* application = WizardApplication::instance()) {
        application->view = this;
    }
}

QtWizardView::~QtWizardView() {
    // The notifier is a child of window_, which the unique_ptr destroys after this body; deleting
    // a child first takes it out of its parent's children, so it is not deleted twice.
    delete drive_notifier_;
    drive_notifier_ = nullptr;
    // Unregisters only while still the registered view, leaving a newer view's registration alone.
    if (WizardApplication* application = WizardApplication::instance(); application && application->view == this) {
        application->view = nullptr;
    }
}

// ---- The application --------------------------------------------------------

void QtWizardView::set_application_title(const std::string& title) {
    title_ = title;
}

std::string QtWizardView::application_title() const {
    return title_;
}

void QtWizardView::create_window(const FormDescription& form, WizardEvents& events) {
    // Kept by pointer: create_control and fit_list_width read it later, so the form must outlive
    // the view.
    form_ = &form;
    // Clears the pointers of any earlier window; assigning window_ below destroys that window and
    // its widgets.
    widgets_.fill(nullptr);
    groups_.clear();
    window_ = std::make_unique<WizardWindow>();
    window_->setObjectName(QString::fromLatin1(form.name));
    // A fixed client size keeps the absolute places of the controls valid.
    window_->setFixedSize(form.client_width, form.client_height);
    // The face colour is both the window and the button background, so the buttons inherit it.
    const QColor face = shown_colour(form.background);
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::Button, face);
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);
    // Centred in the screen's free area; a 1920×1040 area at the origin with a 500×360 window
    // gives x = 710, y = 340.
    if (const QScreen* screen = window_->screen()) {
        const QRect area = screen->availableGeometry();
        window_->move(area.x() + (area.width() - window_->width()) / 2,
                      area.y() + (area.height() - window_->height()) / 2);
    }

    rules_ = derive_form_rules(form);
    // Each control starts with its described style, which set_font_style changes later.
    for (std::size_t i = 0; i < control_count; ++i) {
        styles_[i] = form.controls[i].font.style;
    }
    // Entries equal to Control::count are skipped.
    for (const Control control : rules_.creation_order) {
        if (control != Control::count) {
            // A parent must be created before its children: create_control looks its widget up,
            // and a parent not yet made is null there, leaving the child with no parent.
            create_control(form.controls[index(control)]);
        }
    }
    set_tab_order();

    // BNext is taken to be a QPushButton; it becomes the default button for Enter, and the window
    // keeps it as default_button.
    auto* next = static_cast<QPushButton*>(widgets_[index(Control::BNext)]);
    next->setDefault(true);
    window_->default_button = next;
    // Member-function pointers let one loop connect the three buttons.
    const std::pair<Control, void (WizardEvents::*)()> handlers[] = {
        {Control::BNext, &WizardEvents::BNextClick},
        {Control::BBack, &WizardEvents::BBackClick},
        {Control::BCancel, &WizardEvents::BCancelClick},
    };
    for (const auto& [control, handler] : handlers) {
        // The window is the context object, so the connections end with it; events is captured by
        // reference and must outlive the window, and handler is copied because the loop's binding
        // does not outlive the loop.
        QObject::connect(static_cast<QPushButton*>(widgets_[index(control)]), &QPushButton::clicked, window_.get(),
                         [&events, handler = handler] { (events.*handler)(); });
    }
    // Events only once the window is complete.
    window_->events = &events;
    watch_drives(events);
}

void QtWizardView::watch_drives(WizardEvents& events) {
    drive_notifier_ = nullptr;  // went with the window it belonged to
    // A negative descriptor means there is nothing to watch; otherwise, whenever it becomes
    // readable, DriveNews runs on the window's event loop.
    const std::intptr_t descriptor = events.WatchDrives();
    if (descriptor < 0) {
        return;
    }
    // Parented to window_, so it goes with the window or is deleted by the destructor.
    drive_notifier_ = new QSocketNotifier(static_cast<qintptr>(descriptor), QSocketNotifier::Read, window_.get());
    QObject::connect(drive_notifier_, &QSocketNotifier::activated, window_.get(), [&events] { events.DriveNews(); });
}

void QtWizardView::create_control(const ControlDescription& d) {
    const std::size_t i = index(d.id);
    // on_form puts the control straight in the window; any other parent is looked up among the
    // widgets made so far.
    QWidget* parent = d.parent == on_form ? window_.get() : widgets_[index(d.parent)];
    QRect place(d.place.left, d.place.top, d.place.width, d.place.height);
    const QString text = QString::fromLatin1(d.text);
    QWidget* widget = nullptr;

    switch (d.kind) {
    case ControlKind::image: {
        auto* image = new QLabel(parent);
        // The control's text names its image resource: a text of banner, for example, gives
        // :/quillon/banner.bmp.
        const QString resource = QStringLiteral(":/quillon/") + text;
        QPixmap picture;
        // On screens with a ratio above 1 the @2x image is tried first and marked as ratio 2, so
        // that it keeps its logical size; if it does not load, the plain image is used.
        if (qApp->devicePixelRatio() > 1.0 && picture.load(resource + QStringLiteral("@2x.bmp"))) {
            picture.setDevicePixelRatio(2.0);
        } else {
            picture.load(resource + QStringLiteral(".bmp"));
        }
        image->setPixmap(picture);
        image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        image->setAccessibleName(QString::fromLatin1(accessible_banner));
        widget = image;
        break;
    }
    case ControlKind::panel:
        // The panel fills its own background only when the description gives it a colour other
        // than colour_parent.
        widget = new PanelWidget(parent, d.background != colour_parent, d.bevel);
        break;
    case ControlKind::label: {
        auto* label = new TextLabel(parent, qt_colour(d.text_colour));
        label->setText(text);
        widget = label;
        break;
    }
    case ControlKind::button: {
        auto* button = new QPushButton(text, parent);
        button->setAutoDefault(true);  // Enter presses the focused button
        widget = button;
        break;
    }
    case ControlKind::radio_button: {
        // The radio buttons of one panel share a group widget, placed around them.
        QRect group_place;
        // The group's rectangle is the union of the places of all radio buttons under the same
        // parent; buttons at (10,10,100,16) and (10,30,100,16) give (10,10,100,36).
        for (std::size_t j = 0; j < control_count; ++j) {
            const ControlDescription& other = form_->controls[j];
            if (other.kind == ControlKind::radio_button && other.parent == d.parent) {
                group_place |= QRect(other.place.left, other.place.top, other.place.width, other.place.height);
            }
        }
        // The reference creates a null entry on first use, so the first button of a panel creates
        // the group and later ones reuse it.
        GroupWidget*& group = groups_[d.parent];
        if (group == nullptr) {
            group = new GroupWidget(parent);
            group->setGeometry(group_place);
            group->setAccessibleName(QString::fromLatin1(accessible_choices));
        }
        // The place moves from parent to group coordinates: with the group at (10,10), a button at
        // (10,30) goes to (0,20).
        place.translate(-group_place.topLeft());
        auto* choice = new ChoiceButton(group, qt_colour(d.text_colour));
        choice->setText(text);
        choice->setChecked(d.checked);
        widget = choice;
        break;
    }
    case ControlKind::drop_down_list: {
        auto* list = new QComboBox(parent);
        list->setEditable(false);
        // Its width follows the entries, which change as drives come and go.
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (int item = 0; item < d.item_count; ++item) {
            list->addItem(QString::fromLatin1(d.items[item]));
        }
        widget = list;
        break;
    }
    case ControlKind::progress_bar: {
        auto* bar = new QProgressBar(parent);
        // The bar runs from 0 to the described maximum, starts empty and shows no text.
        bar->setRange(0, d.range_max);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setAccessibleName(QString::fromLatin1(accessible_progress));
        widget = bar;
        break;
    }
    }

    widget->setObjectName(QString::fromLatin1(d.name));
    // The background it shows, its own or its parent's, as the rules resolve it.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, shown_colour(rules_.background_of(d.id)));
    widget->setPalette(palette);
    // Only controls with a non-negative tab_order take keyboard focus.
    widget->setFocusPolicy(d.tab_order >= 0 ? Qt::StrongFocus : Qt::NoFocus);
    // The geometry is set before apply_font, because fitting reads a label's contents width and a
    // button's width.
    widget->setGeometry(place);
    widgets_[i] = widget;
    apply_font(d.id);
    // The list's width is fitted after its font, since the size hint depends on the font as well
    // as the entries.
    if (qobject_cast<QComboBox*>(widget) != nullptr) {
        fit_list_width(d.id);
    }
}

void QtWizardView::fit_list_width(Control control) {
    auto* list = qobject_cast<QComboBox*>(widgets_[index(control)]);
    const ControlDescription& d = form_->controls[index(control)];
    // As wide as its longest entry needs, never narrower than designed, and
    // within its panel (a longer entry is elided).
    const QWidget* parent = list->parentWidget();
    // The same margin is kept on the right as on the left: a 400-wide panel with left 20 leaves
    // room 360.
    const int room = parent != nullptr ? parent->width() - 2 * d.place.left : d.place.width;
    // With design 150 and room 360, a hint of 420 gives 360 and a hint of 120 gives 150; a room
    // smaller than the design still allows the designed width.
    const int width = std::min(std::max(d.place.width, list->sizeHint().width()), std::max(room, d.place.width));
    // Held there: a list first shown with its page is otherwise sized anew to
    // its entries' hint, narrower than designed.
    list->setFixedWidth(width);
    list->setGeometry(d.place.left, d.place.top, width, d.place.height);
}

void QtWizardView::apply_font(Control control) {
    const std::size_t i = index(control);
    const ControlDescription& d = form_->controls[i];
    QWidget* widget = widgets_[i];
    // A fresh font is built from the description and the current style each time, so a size shrunk
    // for an earlier, longer text is not carried over.
    ControlFont font = ::control_font(d.font, styles_[i], qApp->devicePixelRatio());
    if (auto* label = dynamic_cast<TextLabel*>(widget)) {
        // A label fits its text within its contents rectangle.
        fit_font(font, label->text(), label->contentsRect().width());
        label->set_control_font(font);
    } else if (auto* choice = dynamic_cast<ChoiceButton*>(widget)) {
        // The button gets the font before text_room is taken, so the room is measured with this
        // font.
        choice->setFont(font.font);
        fit_font(font, choice->text(), choice->text_room());
        choice->set_control_font(font);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // A push button's room is its width less the style's margin on each side.
        const int margins = 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        fit_font(font, button->text(), button->width() - margins);
        button->setFont(font.font);
    } else {
        // Other widgets take the font unfitted.
        widget->setFont(font.font);
    }
    // Stored after fitting, so control_font reports the size actually drawn.
    fonts_[i] = font;
}

void QtWizardView::set_tab_order() {
    // Links each tab stop to the next, chain[0] to chain[1] and so on; with tab_stops 0 or 1
    // nothing is linked.
    for (std::size_t j = 1; j < rules_.tab_stops; ++j) {
        QWidget::setTabOrder(widgets_[index(rules_.tab_chain[j - 1])], widgets_[index(rules_.tab_chain[j])]);
    }
}

void QtWizardView::run() {
    // Before create_window there is nothing to show and no loop is entered.
    if (!window_) {
        return;
    }
    window_->show();
    // Blocks until the application's event loop quits.
    QApplication::exec();
}

void QtWizardView::dispatch_pending_messages() {
    // Handles the events already queued and returns, so long work on this thread can keep the
    // window responsive.
    QCoreApplication::processEvents();
    // With a test delay, a nested loop goes on handling events for that many milliseconds; 200
    // makes every dispatch last at least 200 ms.
    if (pump_delay_ms_ > 0) {
        QEventLoop loop;
        QTimer::singleShot(pump_delay_ms_, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

int QtWizardView::message_box(const std::string& text, const std::string& caption, unsigned flags) {
    // The box is owned by the window, or by no window before create_window.
    return show_message_box(window_.get(), text, caption, flags);
}

void QtWizardView::show_exception(const std::exception& error) {
    // what() is decoded from the local 8-bit encoding and shown as plain text, so markup in it is
    // not interpreted.
    QMessageBox box(QMessageBox::Critical, qt_text(title_), QString::fromLocal8Bit(error.what()), QMessageBox::Ok,
                    window_.get());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtWizardView::request_close() {
    // Does nothing before the window exists.
    if (window_) {
        window_->close();
    }
}

int QtWizardView::double_click_ms() const {
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

bool QtWizardView::choose_image_file(std::string& path) {
    // The image file types (image_file_types.h): the suggestion's extension
    // picks the type shown first; the type chosen gives a name without an
    // extension its own, before the dialog asks about replacing a file.
    QStringList filters;
    for (const ImageFileType& type : image_file_types) {
        filters << QString::fromLatin1(type.description);
    }
    // The desktop's own dialog where the platform offers one; Qt's otherwise,
    // with room for its name, size, type and date columns.
    QFileDialog dialog(window_.get(), QStringLiteral("Save the Quillon Setup diskette image"), QString(),
                       filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(820, 480);
    // When no tree view is found, the columns are left as they are.
    if (auto* files = dialog.findChild<QTreeView*>()) {
        // The name takes the room left once size, type and date are whole.
        QHeaderView* header = files->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column) {
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }
    const auto use_type = [&](qsizetype type) {
        // The stored extension is passed from its second character on; setDefaultSuffix takes a
        // suffix without a leading dot.
        dialog.setDefaultSuffix(QString::fromLatin1(image_file_types[type].extension + 1));
    };
    // The suggested path's type picks the filter shown first, and its suffix serves until another
    // filter is chosen.
    const auto first = static_cast<qsizetype>(image_file_type_of(path));
    dialog.selectNameFilter(filters[first]);
    use_type(first);
    QObject::connect(&dialog, &QFileDialog::filterSelected,
                     [&](const QString& filter) { use_type(std::max<qsizetype>(filters.indexOf(filter), 0)); });
    // The suggestion is decoded from the local file-name encoding, and the chosen name is encoded
    // back the same way below.
    dialog.selectFile(QFile::decodeName(path.c_str()));
    // Cancelling, or accepting with no file, leaves path unchanged and returns false.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    const QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty()) {
        return false;
    }
    // The type comes from the filter selected when the dialog closed; a filter that matches none
    // gives type 0.
    const auto type = static_cast<std::size_t>(std::max<qsizetype>(filters.indexOf(dialog.selectedNameFilter()), 0));
    path = image_file_name_for_type(QFile::encodeName(chosen).toStdString(), type);
    return true;
}

// ---- The window and its controls ---------------------------------------------

void QtWizardView::set_window_caption(const std::string& caption) {
    window_->setWindowTitle(qt_text(caption));
}

// Only labels and buttons have captions; for any other control nothing changes and the font is not
// rebuilt.
void QtWizardView::set_caption(Control control, const std::string& text) {
    QWidget* widget = widgets_[index(control)];
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(qt_text(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(qt_text(text));
    } else {
        return;
    }
    // Refitted because the new text may need a smaller size than the old one.
    apply_font(control);
}

std::string QtWizardView::caption(Control control) const {
    const QWidget* widget = widgets_[index(control)];
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text().toStdString();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text().toStdString();
    }
    // Controls without text give an empty string.
    return {};
}

void QtWizardView::set_enabled(Control control, bool enabled) {
    widgets_[index(control)]->setEnabled(enabled);
}

bool QtWizardView::enabled(Control control) const {
    return widgets_[index(control)]->isEnabled();
}

void QtWizardView::set_visible(Control control, bool visible) {
    widgets_[index(control)]->setVisible(visible);
}

bool QtWizardView::visible(Control control) const {
    // isHidden reports the control's own setting, so a control inside a hidden parent still counts
    // as visible.
    return !widgets_[index(control)]->isHidden();
}

bool QtWizardView::checked(Control control) const {
    const auto* button = qobject_cast<const QRadioButton*>(widgets_[index(control)]);
    // Anything other than a radio button reads as unchecked.
    return button != nullptr && button->isChecked();
}

void QtWizardView::set_focus(Control control) {
    widgets_[index(control)]->setFocus(Qt::OtherFocusReason);
}

void QtWizardView::set_position(Control control, int position) {
    if (auto* bar = qobject_cast<QProgressBar*>(widgets_[index(control)])) {
        bar->setValue(position);
        // On the screen before the build goes on: the bar skips repaints of
        // steps it deems too small to see.
        if (bar->isVisible()) {
            bar->repaint();
        }
    }
}

void QtWizardView::set_bar_colour(Control control, std::uint32_t colour) {
    // A style sheet on the chunk keeps the exact colour; a palette would give
    // the style's gradient.
    if (auto* bar = qobject_cast<QProgressBar*>(widgets_[index(control)])) {
        // COLORREF 0x000000FF, for example, becomes background-color: #ff0000.
        bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background-color: %1; }")
                               .arg(qt_colour(colour).name()));
    }
}

std::uint8_t QtWizardView::font_style(Control control) const {
    return styles_[index(control)];
}

void QtWizardView::set_font_style(Control control, std::uint8_t style) {
    // Stored first because apply_font reads the style from styles_.
    styles_[index(control)] = style;
    apply_font(control);
}

void QtWizardView::set_items(Control control, const std::vector<std::string>& items) {
    auto* list = qobject_cast<QComboBox*>(widgets_[index(control)]);
    if (list == nullptr) {
        return;
    }
    list->clear();
    for (const std::string& item : items) {
        list->addItem(qt_text(item));
    }
    // No entry is left selected, so selected_text is empty until select_item picks one.
    list->setCurrentIndex(-1);
    // The width is refitted to the new entries.
    fit_list_width(control);
}

void QtWizardView::select_item(Control control, int item) {
    if (auto* list = qobject_cast<QComboBox*>(widgets_[index(control)])) {
        // An index outside 0..count-1 clears the selection: 5 in a list of 3 gives -1.
        list->setCurrentIndex(item >= 0 && item < list->count() ? item : -1);
    }
}

std::string QtWizardView::selected_text(Control control) const {
    const auto* list = qobject_cast<const QComboBox*>(widgets_[index(control)]);
    // Empty when no entry is selected or the control is not a list.
    return list != nullptr ? list->currentText().toStdString() : std::string();
}

QWidget* QtWizardView::window() const {
    return window_.get();
}

QWidget* QtWizardView::widget(Control control) const {
    return widgets_[index(control)];
}

const ControlFont& QtWizardView::control_font(Control control) const {
    // A default ControlFont until apply_font has run for the control.
    return fonts_[index(control)];
}
