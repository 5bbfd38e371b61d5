// A diskette image file that the disk build writes instead of a drive: made
// fresh beside its final name and put in place only when the whole diskette
// has been written and checked, so that a failed or stopped build leaves no
// file and any earlier file of that name untouched.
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

    // Makes the fresh file beside target. False with error set.
    bool create(const std::string& target);
    // Appends one cylinder. False with error set.
    bool write(const void* data, std::size_t size);
    // Commits the data to the disk and gives the file its final name.
    bool commit();
    // Removes the fresh file.
    void discard();

    int error = 0;  // the system's code of the last failure

private:
    std::string target_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
};
