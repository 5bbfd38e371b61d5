/*
 * Rebuilds the drive list from A:, B:, the floppy drives found without a letter and the image-file
 * entry, and keeps the user's choice by its text.
 */
#include <algorithm>

#include "tfmainform.h"

void TFMainform::ListDrives() {
    std::vector<FloppyDrive> found;
    for (FloppyDrive& drive : floppy_find_drives()) {
        if (drive.letter == 0) {
            found.push_back(std::move(drive));
        }
    }
    // A: and B: always come first, whatever was found.
    std::vector<std::string> items{"A:", "B:"};
    for (const FloppyDrive& drive : found) {
        items.push_back(drive.label);
    }
    items.push_back(image_file_item);
    if (items == listed_) {
        return;  // nothing to change under the user's hand
    }

    const std::string chosen = view_.selected_text(Control::CBDrive);
    drives_ = std::move(found);
    listed_ = items;
    view_.set_items(Control::CBDrive, items);
    // A choice that is no longer listed leaves nothing selected (-1).
    const auto kept = std::find(items.begin(), items.end(), chosen);
    view_.select_item(Control::CBDrive, kept == items.end() ? -1 : static_cast<int>(kept - items.begin()));
}
