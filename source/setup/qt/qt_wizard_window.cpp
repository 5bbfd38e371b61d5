#include "qt_wizard_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

#include "wizard_view.h"

WizardWindow::WizardWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {}

void WizardWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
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
