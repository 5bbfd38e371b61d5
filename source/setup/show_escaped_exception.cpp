#include <stdexcept>

#include "wizard_view.h"

void show_escaped_exception(WizardView* view) noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& error) {
            if (view != nullptr) {
                view->show_exception(error);
            }
        } catch (...) {
            if (view != nullptr) {
                view->show_exception(std::runtime_error(text_unknown_exception));
            }
        }
    } catch (...) {
        // Not even the box could be shown (no memory left for it): the
        // program goes on without it rather than unwind through the system.
    }
}
