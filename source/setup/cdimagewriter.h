// A bootable CD image written through the disk build's image file: the
// volume's head first, then the diskette's cylinders as the build writes
// them into the same file, then the four manuals and a README.TXT. The disc
// boots the diskette by El Torito's 1.44 MB diskette emulation and shows the
// manuals under their member names (Joliet) and 8.3 names. The layout is in
// cd_image_format.h; every date is the program's build time, so one program
// always writes the same bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ccompressfile.h"
#include "cdimage.h"
#include "disketteimagefile.h"

// The time of the program's build, in seconds since 1970 (UTC).
std::int64_t cd_image_build_time();

class CdImageWriter {
public:
    explicit CdImageWriter(DisketteImageFile& file) : file_(file) {}

    // Takes the manuals from the open archive into memory and writes the
    // head to the created file. False when a manual is missing or does not
    // decode (corrupted set, the archive's report made), or with file's
    // error set (ENOMEM when a manual does not fit the memory).
    bool begin(CCompressFile& archive);
    // After all 80 cylinders: the manuals and the README, each padded to a
    // whole sector. False with file's error set. The caller commits the file.
    bool finish();

    bool corrupted = false;

private:
    DisketteImageFile& file_;
    CdImageVolume volume_;
    // The files' bytes, in volume_.files's order, each of its size there.
    std::vector<std::unique_ptr<std::uint8_t[]>> contents_;
};
