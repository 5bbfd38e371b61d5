#include "qt_wizard_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <cstdint>
#include <cstdlib>

#ifdef QUILLON_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "wizard_view.h"

WizardWindow::WizardWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {}

void WizardWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // After Qt has written its own hints for the mapped window.
    QTimer::singleShot(0, this, [this] { advertise_fixed_size(); });
    // Restoring a minimised window is not a new showing.
    if (!event->spontaneous() && events != nullptr) {
        events->FormShow();
    }
}

void WizardWindow::closeEvent(QCloseEvent* event) {
    bool can_close = true;
    if (events != nullptr) {
        events->FormCloseQuery(can_close);
    }
    if (can_close) {
        event->accept();
    } else {
        event->ignore();
    }
}

void WizardWindow::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        if (plain) {
            close();  // a close request like the close box: the close query decides
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (plain && default_button != nullptr) {
            if (default_button->isEnabled() && default_button->isVisible()) {
                default_button->click();
            }
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void WizardWindow::advertise_fixed_size() {
#ifdef QUILLON_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;  // not on X
    }
    xcb_connection_t* connection = x11->connection();
    static const char name[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (atom == nullptr) {
        return;
    }
    // Flags: functions and decorations given. Functions: move, close.
    // Decorations: border, title, window menu; no resize handles, no
    // minimise or maximise box.
    const std::uint32_t hints[5] = {0x1 | 0x2, 0x04 | 0x20, 0x02 | 0x08 | 0x10, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()), atom->atom,
                        atom->atom, 32, 5, hints);
    xcb_flush(connection);
    std::free(atom);
#endif
}
