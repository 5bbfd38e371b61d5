// The disk build: the setup image (archive member 1 of the program's own
// file) decompressed cylinder by cylinder onto a 1.44 MB diskette.
//
// The setup image's layout is in setup_image_format.h. Each cylinder is
// written as 36 sectors in one call, read back from the medium and compared
// before the next one starts. An image file whose name ends in ".iso" gets a
// bootable CD image around the diskette (cdimagewriter.h).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "alloc_buffer.h"
#include "ccompress.h"
#include "ccompressfile.h"
#include "ccr.h"
#include "cdimagewriter.h"
#include "cfloppydisk.h"
#include "disketteimagefile.h"
#include "image_file_types.h"
#include "little_endian.h"
#include "platform.h"
#include "platform_errors.h"
#include "setup_image_format.h"
#include "tfmainform.h"

namespace {

// The image's layout, in the types the calls below take.
namespace layout = setup_image_format;
constexpr std::uint32_t cylinders = layout::cylinders;
constexpr std::uint16_t sectors_per_cylinder = layout::sectors_per_cylinder;
constexpr std::uint32_t track_size = layout::track_size;
constexpr std::uint32_t compressed_track_size = layout::largest_record;
constexpr std::uint32_t signature_size = layout::signature_size;
constexpr std::uint32_t record_length_size = layout::record_length_size;
constexpr std::uint32_t crc_size = layout::crc_size;
constexpr std::uint32_t largest_image = layout::largest_image;
static_assert(layout::sector_size == floppy_sector_size);
constexpr std::size_t text_size = 1024;

}  // namespace

bool TFMainform::BuildDisk() {
    CCompressFile archive;
    CCompress engine;
    CFloppyDisk floppy;
    DisketteImageFile imagefile;
    CdImageWriter cdimage(imagefile);  // a CD image: written around the diskette
    bool result = true;
    std::uint8_t* image = nullptr;
    void* track = nullptr;
    void* compressed = nullptr;
    void* readback = nullptr;
    char text[text_size] = {};
    const BufferHeap& heap = buffer_heap();
    Building = true;
    StopBuild = false;

    const auto fail = [&](const std::string& message) {
        view_.message_box(message, caption_error, platform::mb_ok);
        result = false;
    };

    do {
        // The target: a drive by its letter, a drive the system reported by
        // its device, or a fresh image file.
        const std::string drive = view_.selected_text(Control::CBDrive);
        const bool to_image_file = drive == image_file_item;
        const bool to_cd_image = to_image_file && image_file_type_of(ImageFileName) == cd_image_type;
        const auto reported = std::find_if(Drives.begin(), Drives.end(),
                                           [&](const FloppyDrive& d) { return d.label == drive; });
        if (to_image_file) {
            if (!imagefile.create(ImageFileName)) {
                fail("Unable to create the image file.\n\n" + imagefile.problem);
                break;
            }
        } else if (!(reported != Drives.end() ? cfd_opendevice(floppy, reported->device)
                                              : cfd_open(floppy, drive.empty() ? '\0' : drive[0])) ||
                   floppy.media != floppy_media_1440k) {
            fail(floppy.mounted_at.empty() ? std::string(text_unable_to_open_drive)
                                           : text_drive_mounted(floppy.mounted_at));
            break;
        }

        // The setup image, whole, from the program's own file.
        archive.readonly = 1;  // the program never rewrites its own file
        if (ccf_open(archive, platform::executable_path().c_str(), CcfOpenMode::create) != ccf_ok) {
            fail(text_corrupted);
            break;
        }
        if (ccf_getfileinfo(archive, 1, text, sizeof text) != ccf_ok) {
            fail(text_corrupted);
            break;
        }
        const long size = std::atol(text);
        if (size <= static_cast<long>(signature_size + crc_size) || size > static_cast<long>(largest_image)) {
            fail(text_corrupted);  // no setup image can have this size
            break;
        }
        image = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)];
        if (image == nullptr) {
            fail(text_no_memory);
            break;
        }
        track = alloc_buffer(track_size);
        compressed = alloc_buffer(compressed_track_size);
        readback = alloc_buffer(track_size);
        if (track == nullptr || compressed == nullptr || readback == nullptr) {
            fail(text_no_memory);
            break;
        }
        if (ccf_getfilename(archive, 1, text, sizeof text) != ccf_ok ||
            ccf_extractfiletomemory(archive, text, image, static_cast<std::uint32_t>(size)) != ccf_ok) {
            fail(text_corrupted);
            break;
        }
        if (to_cd_image && !cdimage.begin(archive)) {
            fail(cdimage.corrupted ? std::string(text_corrupted)
                                   : "Error writing the image file.\n\n" + ImageFileName + ": " +
                                         platform::error_text(imagefile.error));
            break;
        }

        std::uint32_t crc = 0;
        ccr_init(crc);
        std::uint32_t offset = signature_size;
        const std::uint32_t end = static_cast<std::uint32_t>(size);
        std::uint32_t c = 0;
        bool failed = false;
        while (c < cylinders && !StopBuild) {
            view_.set_position(Control::PBStatus, static_cast<int>(c * 100 / cylinders));
            view_.dispatch_pending_messages();  // a close request may set StopBuild here

            // A record must lie within the image and fit the compressed-track buffer.
            if (end - offset < record_length_size) {
                fail(text_corrupted);
                failed = true;
                break;
            }
            const std::uint32_t length = le::read32(image + offset);
            offset += record_length_size;
            if (length > compressed_track_size || end - offset < length) {
                fail(text_corrupted);
                failed = true;
                break;
            }
            std::memcpy(compressed, image + offset, length);
            offset += length;

            if (ccm_decompressmemory(engine, compressed, track, 0, static_cast<std::int32_t>(length), 0,
                                     track_size) != 0) {
                // The engine has reported the failure itself.
                view_.decoding_failed();
                result = false;
                failed = true;
                break;
            }
            if (engine.outlength != track_size) {
                // A short track would leave the previous cylinder's bytes in the buffer's tail.
                view_.decoding_failed();
                result = false;
                failed = true;
                break;
            }
            ccr_update(track, track_size, crc);

            const auto first = static_cast<std::uint16_t>(c * sectors_per_cylinder);
            if (to_image_file) {
                if (!imagefile.write(track, track_size)) {
                    fail("Error writing the image file.\n\n" + imagefile.problem);
                    failed = true;
                    break;
                }
            } else if (!cfd_writesectors(floppy, first, sectors_per_cylinder, track) ||
                       !cfd_verifysectors(floppy, first, sectors_per_cylinder, track, readback)) {
                fail(text_error_writing);
                failed = true;
                break;
            }
            c += 1;
        }
        if (failed) {
            break;
        }

        if (!StopBuild) {
            ccr_final(crc);
            if (end - offset < crc_size || le::read32(image + offset) != crc) {
                fail(text_crc_failed);
                break;
            }
            if (to_cd_image && !cdimage.finish()) {
                fail("Error writing the image file.\n\n" + ImageFileName + ": " +
                     platform::error_text(imagefile.error));
                break;
            }
            if (to_image_file && !imagefile.commit()) {
                fail("Error writing the image file.\n\n" + imagefile.problem);
                break;
            }
            view_.set_position(Control::PBStatus, 100);
        }
        if (!to_image_file) {
            cfd_close(floppy);
        }
    } while (false);

    // Clean-up, on every path.
    if (StopBuild) {
        result = false;
    }
    Building = false;
    StopBuild = false;
    view_.set_position(Control::PBStatus, 0);
    delete[] image;
    if (track != nullptr) {
        heap.release(track);
    }
    if (compressed != nullptr) {
        heap.release(compressed);
    }
    if (readback != nullptr) {
        heap.release(readback);
    }
    if (archive.isopen != 0) {
        ccf_close(archive);
    }
    return result;  // the image file (unless committed), the drive and the archive go with their objects
}
