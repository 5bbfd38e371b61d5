/*
 * Packs a 1.44 MB diskette image track by track. Each track is compressed in parallel into a block
 * of its own. After a signature, the blocks are written as length-prefixed records in track order,
 * and a CRC-32 of the raw image ends the output.
 */
#include "pck_internal.h"

bool pck_makeimage(const std::uint8_t* disk, std::size_t size, std::vector<std::uint8_t>& out, std::string& error,
                   const PckProgress& progress, PckLevel level) {
    out.clear();
    if (size != pck_disksize) {
        error = "a diskette image must be exactly 1474560 bytes (1.44 MB), not " + std::to_string(size);
        return false;
    }
    // Every track is a block of its own.
    std::vector<std::vector<std::uint8_t>> blocks(pck_trackcount);
    // Each result goes to its track's slot, so the records keep track order whichever thread
    // finishes first. Progress counts whole tracks only, scaled to bytes.
    pck::parallel_for(
        pck_trackcount,
        [&](std::size_t c) { blocks[c] = pck_makeblock(disk + c * pck_tracksize, pck_tracksize, {}, level); },
        [&](std::size_t finished) {
            if (progress) progress(finished * pck_tracksize, pck_disksize);
        });
    out.insert(out.end(), setup_image_format::signature,
               setup_image_format::signature + setup_image_format::signature_size);
    for (const std::vector<std::uint8_t>& block : blocks) {
        // A stored block is 17 + 18,432 bytes, so a record always fits the reader's buffer.
        le::append32(out, static_cast<std::uint32_t>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
    }
    // The CRC is of the uncompressed image, not of the records.
    le::append32(out, pck::crc32(disk, size));
    return true;
}
