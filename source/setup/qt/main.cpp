// The setup program: the unattended mode when the command line asks for it,
// else the wizard's window.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "qt_wizard_view.h"
#include "tfmainform.h"
#include "unattended.h"

namespace {

// An exception that escapes an event handler is shown in the standard box,
// and the program goes on.
class SetupApplication final : public QApplication {
public:
    SetupApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            if (view != nullptr) {
                view->show_exception(error);
            }
            return false;
        }
    }

    QtWizardView* view = nullptr;
};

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

    SetupApplication application(argc, argv);
    try {
        QtWizardView view;
        application.view = &view;
        view.set_application_title(application_title_text());
        TFMainform FMainform(view);
        view.run();
        application.view = nullptr;
    } catch (const std::exception& error) {
        application.view = nullptr;
        QMessageBox::critical(nullptr, QString::fromStdString(application_title_text()),
                              QString::fromLocal8Bit(error.what()));
    }
    return 0;
}
