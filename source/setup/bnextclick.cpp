/*
 * Advances the wizard one page, up to beyond, then redraws it; a click right after a page change
 * is ignored.
 */
#include "tfmainform.h"

void TFMainform::BNextClick() {
    if (TooSoonAfterPageChange()) {
        return;
    }
    if (Page == WizardPage::welcome && !view_.checked(Control::RBBUILD)) {
        OpenManual();  // the wizard stays on the welcome page
        return;
    }
    // The image-file item first asks for a file name, starting from the last one chosen or the
    // default.
    if (Page == WizardPage::drive && view_.selected_text(Control::CBDrive) == image_file_item) {
        std::string chosen = image_file_name_.empty() ? std::string(default_image_name) : image_file_name_;
        if (!view_.choose_image_file(chosen)) {
            return;  // cancelled: stay on the drive page
        }
        image_file_name_ = chosen;
    }
    if (Page < WizardPage::beyond) {
        Page = static_cast<WizardPage>(static_cast<std::int32_t>(Page) + 1);
    }
    UpdatePage();
}
