// The setup image's layout is in setup_image_format.h. Each cylinder is
// written as 36 sectors in one call, read back from the medium and compared
// before the next one starts. An image file whose name ends in ".iso" gets a
// bootable CD image around the diskette (cdimagewriter.h).
#include "build_setup_disk.h"

#include <cstdint>
#include <cstring>
#include <memory>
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
#include "setup_image_size.h"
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
static_assert(layout::sector_size == floppy_sector_size);
constexpr std::size_t text_size = 1024;

// A transfer buffer, given back to the heap it came from.
class TransferBuffer {
public:
    explicit TransferBuffer(std::uint16_t size) : heap_(buffer_heap()), block_(alloc_buffer(size)) {}
    ~TransferBuffer() {
        if (block_ != nullptr) {
            heap_.release(block_);
        }
    }
    TransferBuffer(const TransferBuffer&) = delete;
    TransferBuffer& operator=(const TransferBuffer&) = delete;
    void* get() const { return block_; }

private:
    const BufferHeap& heap_;
    void* block_;
};

// One build: what it holds lives as long as it does.
class DiskBuild {
public:
    DiskBuild(const DiskTarget& target, BuildSink& sink)
        : target_(target),
          sink_(sink),
          to_image_file_(target.kind == DiskTarget::Kind::image_file),
          to_cd_image_(to_image_file_ && image_file_type_of(target.path) == cd_image_type) {}

    bool run();

private:
    bool open_target();
    bool load_setup_image();
    bool write_cylinder(std::uint32_t c);
    bool check_final_crc();
    bool complete_image_file();
    bool fail(const std::string& message) {
        sink_.show_error(message);
        return false;
    }
    std::string image_file_error_text() const {
        return "Error writing the image file.\n\n" + target_.path + ": " + platform::error_text(imagefile_.error);
    }

    const DiskTarget& target_;
    BuildSink& sink_;
    const bool to_image_file_;
    const bool to_cd_image_;
    // Released in the reverse order: the buffers, the archive, then the
    // image file (removed unless committed) and the drive.
    CFloppyDisk floppy_;
    DisketteImageFile imagefile_;
    CdImageWriter cdimage_{imagefile_};
    CCompress engine_;
    CCompressFile archive_;
    std::unique_ptr<std::uint8_t[]> image_;
    std::uint32_t image_end_ = 0;
    std::unique_ptr<TransferBuffer> track_;
    std::unique_ptr<TransferBuffer> compressed_;
    std::unique_ptr<TransferBuffer> readback_;
    std::uint32_t offset_ = signature_size;  // the next record in the image
    std::uint32_t crc_ = 0;
};

bool DiskBuild::run() {
    bool result = open_target() && load_setup_image();
    if (result) {
        ccr_init(crc_);
        for (std::uint32_t c = 0; result && c < cylinders && !sink_.stop_requested(); ++c) {
            result = write_cylinder(c);
        }
    }
    if (result && !sink_.stop_requested()) {
        result = check_final_crc() && complete_image_file();
        if (result) {
            sink_.show_progress(100);
        }
    }
    if (result && !to_image_file_) {
        cfd_close(floppy_);
    }
    if (sink_.stop_requested()) {
        result = false;
    }
    sink_.show_progress(0);
    return result;  // the image file (unless committed), the drive and the archive go with this object
}

// A drive by its letter, a drive the system reported by its device, or a fresh image file.
bool DiskBuild::open_target() {
    if (to_image_file_) {
        return imagefile_.create(target_.path) || fail("Unable to create the image file.\n\n" + imagefile_.problem);
    }
    const bool opened = target_.kind == DiskTarget::Kind::device ? cfd_opendevice(floppy_, target_.path)
                                                                 : cfd_open(floppy_, target_.letter);
    if (!opened || floppy_.media != floppy_media_1440k) {
        return fail(floppy_.mounted_at.empty() ? std::string(text_unable_to_open_drive)
                                               : text_drive_mounted(floppy_.mounted_at));
    }
    return true;
}

// The setup image, whole, from the program's own file, and the buffers for its tracks.
bool DiskBuild::load_setup_image() {
    char text[text_size] = {};
    archive_.readonly = 1;  // the program never rewrites its own file
    if (ccf_open(archive_, platform::executable_path().c_str(), CcfOpenMode::create) != ccf_ok ||
        ccf_getfileinfo(archive_, 1, text, sizeof text) != ccf_ok) {
        return fail(text_corrupted);
    }
    const SetupImageSize size = setup_image_size(text);
    if (size.problem != nullptr) {
        return fail(text_corrupted);  // no setup image can have this size
    }
    image_.reset(new (std::nothrow) std::uint8_t[size.bytes]);
    if (image_ == nullptr) {
        return fail(text_no_memory);
    }
    image_end_ = size.bytes;
    track_ = std::make_unique<TransferBuffer>(track_size);
    compressed_ = std::make_unique<TransferBuffer>(compressed_track_size);
    readback_ = std::make_unique<TransferBuffer>(track_size);
    if (track_->get() == nullptr || compressed_->get() == nullptr || readback_->get() == nullptr) {
        return fail(text_no_memory);
    }
    if (ccf_getfilename(archive_, 1, text, sizeof text) != ccf_ok ||
        ccf_extractfiletomemory(archive_, text, image_.get(), size.bytes) != ccf_ok) {
        return fail(text_corrupted);
    }
    if (to_cd_image_ && !cdimage_.begin(archive_)) {
        return fail(cdimage_.corrupted ? std::string(text_corrupted) : image_file_error_text());
    }
    return true;
}

// Cylinder c: its record decoded into a whole track, added to the CRC,
// written, and on a drive read back and compared.
bool DiskBuild::write_cylinder(std::uint32_t c) {
    sink_.show_progress(static_cast<int>(c * 100 / cylinders));
    sink_.dispatch();  // a close request may ask for a stop here

    // A record must lie within the image and fit the compressed-track buffer.
    if (image_end_ - offset_ < record_length_size) {
        return fail(text_corrupted);
    }
    const std::uint32_t length = le::read32(image_.get() + offset_);
    offset_ += record_length_size;
    if (length > compressed_track_size || image_end_ - offset_ < length) {
        return fail(text_corrupted);
    }
    void* const track = track_->get();
    void* const compressed = compressed_->get();
    std::memcpy(compressed, image_.get() + offset_, length);
    offset_ += length;

    // A failure the engine has reported itself; a short track would leave
    // the previous cylinder's bytes in the buffer's tail.
    if (ccm_decompressmemory(engine_, compressed, track, 0, static_cast<std::int32_t>(length), 0, track_size) != 0 ||
        engine_.outlength != track_size) {
        sink_.decoding_failed();
        return false;
    }
    ccr_update(track, track_size, crc_);

    if (to_image_file_) {
        return imagefile_.write(track, track_size) ||
               fail("Error writing the image file.\n\n" + imagefile_.problem);
    }
    const auto first = static_cast<std::uint16_t>(c * sectors_per_cylinder);
    if (!cfd_writesectors(floppy_, first, sectors_per_cylinder, track) ||
        !cfd_verifysectors(floppy_, first, sectors_per_cylinder, track, readback_->get())) {
        return fail(text_error_writing);
    }
    return true;
}

// The CRC of all 80 decoded tracks against the one stored after the last record.
bool DiskBuild::check_final_crc() {
    ccr_final(crc_);
    if (image_end_ - offset_ < crc_size || le::read32(image_.get() + offset_) != crc_) {
        return fail(text_crc_failed);
    }
    return true;
}

// An image file: the CD image's files after the diskette, then the file in place.
bool DiskBuild::complete_image_file() {
    if (to_cd_image_ && !cdimage_.finish()) {
        return fail(image_file_error_text());
    }
    if (to_image_file_ && !imagefile_.commit()) {
        return fail("Error writing the image file.\n\n" + imagefile_.problem);
    }
    return true;
}

}  // namespace

bool build_setup_disk(const DiskTarget& target, BuildSink& sink) {
    DiskBuild build(target, sink);
    return build.run();
}
