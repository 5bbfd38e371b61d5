#include "tfmainform.h"

void TFMainform::BNextClick() {
    if (TooSoonAfterPageChange()) {
        return;
    }
    if (Page == 1 && !view_.checked(Control::RBBUILD)) {
        OpenManual();  // the wizard stays on page 1
        return;
    }
    if (Page == 2 && view_.selected_text(Control::CBDrive) == image_file_item) {
        std::string chosen = ImageFileName.empty() ? std::string(default_image_name) : ImageFileName;
        if (!view_.choose_image_file(chosen)) {
            return;  // cancelled: stay on the drive page
        }
        ImageFileName = chosen;
    }
    if (Page < 6) {
        Page += 1;
    }
    UpdatePage();
}
