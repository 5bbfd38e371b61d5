// The setup program: the unattended mode when the command line asks for it,
// else the wizard's window.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "qt_wizard_application.h"
#include "qt_wizard_view.h"
#include "tfmainform.h"
#include "unattended.h"

namespace {

bool variable_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

int main(int argc, char** argv) {
    const int status = quillon_unattended(argc, argv);
    if (status >= 0) {
        return status;
    }
    // Without a display the toolkit would abort; say what works instead.
    if (!variable_set("DISPLAY") && !variable_set("WAYLAND_DISPLAY") && !variable_set("QT_QPA_PLATFORM")) {
        std::fputs("quillon-setup: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                   "To write the setup diskette without a window: quillon-setup --build-diskette A:|B:|DEVICE|FILE\n",
                   stderr);
        return 1;
    }

    WizardApplication application(argc, argv);
    try {
        QtWizardView view;  // shows what escapes an event handler
        view.set_application_title(application_title_text());
        TFMainform FMainform(view);
        view.run();
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QString::fromStdString(application_title_text()),
                              QString::fromLocal8Bit(error.what()));
    }
    return 0;
}
