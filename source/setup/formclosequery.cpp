#include "platform.h"
#include "tfmainform.h"

void TFMainform::FormCloseQuery(bool& can_close) {
    can_close = false;
    if (exit_confirmed_) {
        can_close = true;
        return;
    }
    if (Building && !StopBuild) {
        if (view_.message_box(text_stop_building, caption_confirm, platform::mb_yesno) == platform::id_yes) {
            StopBuild = true;
        }
        return;  // never closes during a build
    }
    if (view_.caption(Control::BNext) == caption_finish) {
        can_close = true;
        return;
    }
    if (CloseAfterBuild) {
        return;  // already confirmed: the window closes when the build has returned
    }
    if (view_.message_box(text_exit, caption_confirm, platform::mb_yesno) == platform::id_yes) {
        if (Building) {
            // A stop is pending and the build still holds the drive and the
            // archive: close once it has returned, not under its feet.
            CloseAfterBuild = true;
        } else {
            can_close = true;
        }
    }
}
