// The window's disk build: the target the drive list names, progress on the
// bar, errors in boxes, and a stop when the close protocol has one.
#include <algorithm>
#include <string>

#include "build_setup_disk.h"
#include "platform.h"
#include "tfmainform.h"

namespace {

class WindowBuildSink final : public BuildSink {
public:
    WindowBuildSink(WizardView& view, const CloseProtocol& close) : view_(view), close_(close) {}
    void show_progress(int percent) override { view_.set_position(Control::PBStatus, percent); }
    void dispatch() override { view_.dispatch_pending_messages(); }
    bool stop_requested() const override { return close_.stop_requested(); }
    void show_error(const std::string& text) override { view_.message_box(text, caption_error, platform::mb_ok); }
    void decoding_failed() override { view_.decoding_failed(); }

private:
    WizardView& view_;
    const CloseProtocol& close_;
};

}  // namespace

DiskTarget TFMainform::ChosenTarget() const {
    const std::string drive = view_.selected_text(Control::CBDrive);
    if (drive == image_file_item) {
        return DiskTarget::image(image_file_name_);
    }
    const auto reported =
        std::find_if(drives_.begin(), drives_.end(), [&](const FloppyDrive& d) { return d.label == drive; });
    if (reported != drives_.end()) {
        return DiskTarget::device_node(reported->device);
    }
    return DiskTarget::drive(drive.empty() ? '\0' : drive[0]);
}

bool TFMainform::BuildDisk() {
    close_.build_starting();
    WindowBuildSink sink(view_, close_);
    const bool built = build_setup_disk(ChosenTarget(), sink);
    close_.build_ended();
    return built;
}
