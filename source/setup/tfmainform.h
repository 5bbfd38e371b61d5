// TFMainform: the wizard's only window, as logic over a WizardView.
//
// Four pages: 1 welcome and the choice of a manual or the disk build, 2 the
// drive, 3 building (BuildDisk runs inside the page change), 4 complete. Page 5
// closes the window; 6 is the upper bound and shows nothing. Everything runs
// on the one thread of the toolkit's message loop; during a build the loop is
// entered again once per cylinder, so a close request can arrive while
// BuildDisk is on the stack: it may only set StopBuild, or ask for the window
// to close once the build has released what it holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

    // The disk build; true when the diskette was written and verified.
    bool BuildDisk();

    std::int32_t Page = 1;
    bool Building = false;
    bool StopBuild = false;
    // The user confirmed leaving while a stopped build was still on the stack:
    // the window closes as soon as the build has returned.
    bool CloseAfterBuild = false;
    // Where a build with the "Image file..." entry writes the diskette image.
    std::string ImageFileName;
    // The drives the system reported that the drive list offers between "B:"
    // and "Image file...", one entry each, by label.
    std::vector<FloppyDrive> Drives;

private:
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
    bool exit_confirmed_ = false;
    std::int64_t page_shown_at_ = 0;  // now_ms when UpdatePage last showed a page
    bool page_shown_ = false;
    std::vector<std::string> listed_;  // the drive list's entries as last set
    std::unique_ptr<CFloppyDriveWatch> drive_watch_;  // from WatchDrives on
};
