// TFMainform: the wizard's only window, as logic over a WizardView.
//
// Four pages (WizardPage). Everything runs on the one thread of the
// toolkit's message loop; during a build the loop is entered again once per
// cylinder, so a close request can arrive while BuildDisk is on the stack:
// the close protocol (closeprotocol.h) decides what it may do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "build_setup_disk.h"
#include "closeprotocol.h"
#include "floppy_drives.h"
#include "form_description.h"
#include "wizard_view.h"

// "Quillon %s" filled with this version.
constexpr const char* quillon_version = "1.01k";
std::string application_title_text();

// The wizard's own messages.
constexpr const char* text_corrupted = "This setup.exe is corrupted, please download it again.";
constexpr const char* text_unable_to_open_drive =
    "Unable to open drive.\n\nA disk must be present, the drive not in use, and formatted as 1.44mb.";
constexpr const char* text_no_memory = "Not enough memory.";
constexpr const char* text_error_writing = "Error writing.  Please try another diskette.";
// The drive's diskette is mounted: nothing is unmounted behind the user's back.
std::string text_drive_mounted(const std::string& mount_point);
constexpr const char* text_crc_failed = "CRC on disk failed.";
constexpr const char* text_error_decompressing = "Error Decompressing.\n";
constexpr const char* text_stop_building = "Stop creating disk?";
constexpr const char* text_exit = "Are you sure you wish exit?";
constexpr const char* caption_error = "Error";
constexpr const char* caption_confirm = "Confirm";
constexpr const char* caption_finish = "&Finish";
// The image file a build writes when the drive list's last entry is chosen.
constexpr const char* default_image_name = "quillon-setup.img";

// The wizard's pages, numbered as Next and Back step through them.
enum class WizardPage : std::int32_t {
    welcome = 1,   // the choice of a manual or the disk build
    drive = 2,     // the drive or image file to build to
    building = 3,  // BuildDisk runs inside the change to this page
    complete = 4,  // Finish
    closing = 5,   // the window closes
    beyond = 6,    // the upper bound: nothing is shown or changed
};

class TFMainform : public WizardEvents {
public:
    // Builds the window from its description on view.
    explicit TFMainform(WizardView& view);

    void FormShow() override;
    void FormCloseQuery(bool& can_close) override;
    void BNextClick() override;
    void BBackClick() override;
    void BCancelClick() override;
    // The system's drive news (floppy_watch_drives), and what it leads to:
    // the drives changed, so the drive page lists them anew.
    std::intptr_t WatchDrives() override;
    void DriveNews() override;
    void DrivesChanged();

    // The disk build to the target the drive list names (build_setup_disk);
    // true when the diskette was written and verified.
    bool BuildDisk();

    WizardPage Page = WizardPage::welcome;
    // Where a close request stands against a build.
    const CloseProtocol& Close() const { return close_; }

private:
    // The target the drive list's entry names.
    DiskTarget ChosenTarget() const;
    void UpdatePage();
    // True for a press of Next or Back that comes within a double-click's
    // time of the page change it would act on: the second click of a
    // double-click, or a key held down, must not press a button the user has
    // not yet seen on its new page (the drive page's warning above all).
    bool TooSoonAfterPageChange() const;
    void OpenManual();
    // Fills the drive list: "A:", "B:", the drives the system reports that no
    // letter names, "Image file...". The chosen entry stays chosen while it is
    // there; when its drive has gone, no entry is.
    void ListDrives();

    WizardView& view_;
    CloseProtocol close_;
    // Where a build with the "Image file..." entry writes the diskette image.
    std::string image_file_name_;
    // The drives the system reported that the drive list offers between "B:"
    // and "Image file...", one entry each, by label.
    std::vector<FloppyDrive> drives_;
    std::int64_t page_shown_at_ = 0;  // now_ms when UpdatePage last showed a page
    bool page_shown_ = false;
    std::vector<std::string> listed_;  // the drive list's entries as last set
    std::unique_ptr<CFloppyDriveWatch> drive_watch_;  // from WatchDrives on
};
