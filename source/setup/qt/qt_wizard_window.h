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
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
