/*
 * Passes every event Qt delivers through run_event_handler with the registered view, and finds the
 * running application when it is of this type.
 */
#include "qt_wizard_application.h"

#include "wizard_view.h"

WizardApplication::WizardApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool WizardApplication::notify(QObject* receiver, QEvent* event) {
    return run_event_handler(view, false, [&] { return QApplication::notify(receiver, event); });
}

WizardApplication* WizardApplication::instance() {
    return dynamic_cast<WizardApplication*>(QCoreApplication::instance());
}
