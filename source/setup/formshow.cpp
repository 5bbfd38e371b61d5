#include "cpath.h"
#include "platform.h"
#include "tfmainform.h"

void TFMainform::FormShow() {
    UpdatePage();
    page_shown_ = false;  // the first page came with the window, not after a click
    view_.set_window_caption(view_.application_title());
    view_.set_focus(Control::BNext);
    ListDrives();
    view_.select_item(Control::CBDrive, 0);
    view_.set_bar_colour(Control::PBStatus, colour_blue);

    // Started from the product CD-ROM: both marker files stand next to the program.
    CPath markers;
    markers.case_mode = cpa_default_case_mode;  // names as written
    cpa_setprogramdir(markers);
    cpa_setfile(markers, "data.bin");
    const bool data_present = platform::name_exists(markers.path);
    cpa_setfile(markers, "autorun.inf");
    const bool autorun_present = platform::name_exists(markers.path);
    if (data_present && autorun_present) {
        view_.set_caption(Control::Label7, "CD-ROM and Manuals");
        view_.set_caption(Control::Label13,
                          "To install Quillon, you will need to restart your system to boot this CD-ROM.");
        view_.set_caption(Control::Label14,
                          "If your system does not support bootable CD-ROM, then you will need to build a");
        view_.set_caption(Control::Label20, "Quillon Setup diskette instead.");
        view_.set_font_style(Control::RBBUILD, view_.font_style(Control::Label14));
    }
}
