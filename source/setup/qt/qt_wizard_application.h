// The application object of the wizard's Qt window. An exception that escapes
// an event handler is shown in the view's standard box and the program goes
// on (run_event_handler), as the Win32 window procedure does; a QtWizardView
// registers itself here for its life.
#pragma once

#include <QApplication>

class WizardView;

class WizardApplication final : public QApplication {
public:
    WizardApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The running application when it is a WizardApplication, else null.
    static WizardApplication* instance();

    WizardView* view = nullptr;  // the box's owner; none: the exception is dropped
};
