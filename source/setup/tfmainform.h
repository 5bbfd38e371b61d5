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
#include <string>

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

private:
    void UpdatePage();
    void OpenManual();

    WizardView& view_;
    bool exit_confirmed_ = false;
};
