// A diskette image file that the disk build writes instead of a drive: made
// fresh beside its final name and put in place only when the whole diskette
// has been written and checked, so that a failed or stopped build leaves no
// file and any earlier file of that name untouched. A link is followed to
// its target; a character device or FIFO is written as it stands. A folder,
// the setup program's own file and a read-only file are refused before
// anything is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class DisketteImageFile {
public:
    DisketteImageFile() = default;
    ~DisketteImageFile();  // a file not committed is removed
    DisketteImageFile(const DisketteImageFile&) = delete;
    DisketteImageFile& operator=(const DisketteImageFile&) = delete;

    // Makes the fresh file beside target (or opens a device or FIFO there).
    // False with error and problem set.
    bool create(const std::string& target);
    // Appends one cylinder. False with error and problem set.
    bool write(const void* data, std::size_t size);
    // Commits the data to the disk and gives the file its final name.
    // False with error and problem set; the fresh file is then gone.
    bool commit();
    // Removes the fresh file.
    void discard();

    int error = 0;        // the system's code of the last failure, 0 for a refusal
    std::string problem;  // what failed: the name it concerns, a colon, the reason

private:
    bool fail(const std::string& name, const std::string& reason, int code);

    std::string name_;       // the name as the user gave it
    std::string target_;     // the name that receives the image (a link's target)
    std::string temporary_;  // the fresh file, empty when written in place
    std::FILE* file_ = nullptr;
    int signal_slot_ = -1;
};
