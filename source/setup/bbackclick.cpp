/*
 * Moves the wizard back one page, stopping at welcome, then redraws it.
 */
#include "tfmainform.h"

void TFMainform::BBackClick() {
    if (TooSoonAfterPageChange()) {
        return;
    }
    if (Page > WizardPage::welcome) {
        Page = static_cast<WizardPage>(static_cast<std::int32_t>(Page) - 1);
    }
    UpdatePage();
}
