/*
 * Gives the title text, builds the form's window on its view, and words the mounted-drive error
 * around the mount point.
 */
#include "tfmainform.h"

std::string application_title_text() {
    return std::string("Quillon ") + quillon_version;
}

TFMainform::TFMainform(WizardView& view) : view_(view) {
    view_.create_window(mainform_description(), *this);
}

std::string text_drive_mounted(const std::string& mount_point) {
    return "Unable to open drive.\n\nThe diskette in it is mounted at " + mount_point +
           ". Unmount it first (it is not unmounted for you), then try again.";
}
