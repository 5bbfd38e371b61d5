// The wizard's top-level window: its show, close and key events go to the
// wizard's logic.
#pragma once

#include <QWidget>

class QPushButton;
class WizardEvents;

class WizardWindow : public QWidget {
public:
    WizardWindow();

    WizardEvents* events = nullptr;
    // Pressed by Enter when no focused button takes it.
    QPushButton* default_button = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // Tells an X window manager that the window has no resize handles: Qt
    // sets min = max size, but always offers resizing in the Motif hints.
    void advertise_fixed_size();
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
