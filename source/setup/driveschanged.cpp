#include "tfmainform.h"

void TFMainform::DrivesChanged() {
    // Only the drive page shows the list; it is filled anew when shown.
    if (Page == WizardPage::drive) {
        ListDrives();
    }
}
