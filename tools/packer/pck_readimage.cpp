/*
 * Decodes a setup image into a whole-disk buffer: after the signature come pck_trackcount records,
 * each a 32-bit little-endian length and that many compressed bytes, which must decode to exactly
 * pck_tracksize bytes. A CRC runs over the decoded tracks in order and must equal the 32-bit value
 * after the last record, and that value must end the image. Any failure clears out and sets error.
 */
#include "pck_internal.h"

#include <cstring>

#include "ccompress.h"
#include "ccr.h"

bool pck_readimage(const std::uint8_t* image, std::size_t size, std::vector<std::uint8_t>& out, std::string& error,
                   const PckProgress& progress) {
    // out is sized for the whole disk up front so each track decodes straight into its place at c
    // * pck_tracksize.
    out.assign(pck_disksize, 0);
    auto fail = [&](const std::string& text) {
        out.clear();
        error = text;
        return false;
    };
    if (!setup_image_format::has_signature(image, size)) {
        return fail("not a setup image: the signature \"TeCompDisk\" is missing");
    }
    CCompress engine;
    // Failures come back as result codes and are turned into the text returned in error.
    engine.reporterrors = 0;
    std::uint32_t crc = 0;
    ccr_init(crc);
    std::size_t at = setup_image_format::signature_size;
    for (std::size_t c = 0; c < pck_trackcount; ++c) {
        const std::string track = "track " + std::to_string(c);
        // The bytes remaining, size - at, are compared against what is needed, so the sum at +
        // length is never formed.
        if (size - at < setup_image_format::record_length_size) {
            return fail(track + ": the image ends before its record");
        }
        const std::uint32_t length = le::read32(image + at);
        at += setup_image_format::record_length_size;
        if (length > pck_maxtrackrecord) {
            return fail(track + ": record of " + std::to_string(length) + " bytes exceeds the 18464-byte track buffer");
        }
        if (size - at < length) return fail(track + ": the image ends inside its record");
        std::uint8_t* target = out.data() + c * pck_tracksize;
        const std::int16_t result = ccm_decompressmemory(engine, image + at, target, 0,
                                                         static_cast<std::int32_t>(length), 0, pck_tracksize);
        if (result != ccm_ok) return fail(track + ": " + ccm_resulttext(result));
        if (engine.outlength != pck_tracksize) {
            return fail(track + ": decodes to " + std::to_string(engine.outlength) + " bytes instead of 18432");
        }
        ccr_update(target, pck_tracksize, crc);
        at += length;
        // Progress counts decoded bytes, so it reaches pck_disksize after the last track.
        if (progress) progress((c + 1) * pck_tracksize, pck_disksize);
    }
    ccr_final(crc);
    if (size - at < setup_image_format::crc_size) return fail("the image ends before the CRC of the tracks");
    const std::uint32_t stored = le::read32(image + at);
    if (stored != crc) return fail("the CRC of the tracks does not match the one stored in the image");
    at += setup_image_format::crc_size;
    // Bytes after the CRC are rejected rather than ignored.
    if (at != size) return fail(std::to_string(size - at) + " bytes follow the CRC of the tracks");
    return true;
}
