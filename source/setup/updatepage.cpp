#include "tfmainform.h"

namespace {

constexpr Control panels[] = {Control::Panel1, Control::Panel3, Control::Panel4, Control::Panel5};

void show_only(WizardView& view, Control shown) {
    view.set_visible(shown, true);
    for (Control panel : panels) {
        if (panel != shown) {
            view.set_visible(panel, false);
        }
    }
}

}  // namespace

void TFMainform::UpdatePage() {
    switch (Page) {
    case WizardPage::welcome:
    case WizardPage::drive:
    case WizardPage::complete:
        // A press of Next or Back counts from here, when the page is shown.
        page_shown_at_ = view_.now_ms();
        page_shown_ = true;
        break;
    default:
        break;
    }
    switch (Page) {
    case WizardPage::welcome:
        show_only(view_, Control::Panel1);
        view_.set_enabled(Control::BBack, false);
        view_.set_caption(Control::BCancel, "Close");
        return;
    case WizardPage::drive:
        ListDrives();  // drives may have come or gone since the list was last shown
        show_only(view_, Control::Panel3);
        view_.set_enabled(Control::BBack, true);
        view_.set_enabled(Control::BNext, true);
        view_.set_caption(Control::BCancel, "Cancel");
        return;
    case WizardPage::building: {
        view_.set_position(Control::PBStatus, 0);
        show_only(view_, Control::Panel4);
        view_.set_enabled(Control::BBack, false);
        view_.set_enabled(Control::BNext, false);
        view_.set_enabled(Control::BCancel, true);
        // From here on a close request asks to stop the build, also while the
        // building page is being painted, before the build itself has begun.
        close_.build_starting();
        view_.dispatch_pending_messages();  // paint the building page first
        bool built = false;
        if (close_.stop_requested()) {
            close_.build_ended();  // stopped before it began: nothing was touched
        } else {
            built = BuildDisk();
        }
        Page = built ? WizardPage::complete : WizardPage::drive;
        UpdatePage();
        if (Page == WizardPage::drive) {
            // Back where the user pressed Next: Enter tries again. (During the
            // build the focus had moved to Cancel.)
            view_.set_focus(Control::BNext);
        }
        if (close_.state() == CloseProtocol::State::closing) {
            // The user confirmed leaving while the build was still stopping;
            // it has released everything now.
            view_.request_close();
        }
        return;
    }
    case WizardPage::complete:
        show_only(view_, Control::Panel5);
        view_.set_caption(Control::BNext, caption_finish);
        view_.set_enabled(Control::BNext, true);
        view_.set_focus(Control::BNext);
        view_.set_enabled(Control::BCancel, false);
        return;
    case WizardPage::closing:
        view_.request_close();
        return;
    case WizardPage::beyond:
        return;
    }
}
