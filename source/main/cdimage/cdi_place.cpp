/*
 * Checks a volume against what the image format can hold and, if it passes, lays out where each
 * file starts. The checks run in a fixed order, and the first failure puts a message in why and
 * returns false. File sectors are assigned only after every name and size check, following the
 * boot image and in the order of volume.files. cdi_writehead relies on a successful run here: it
 * reuses the media type, the sectors and the total, and does not repeat these checks.
 */
#include <cctype>
#include <cstring>

#include "cd_image_format.h"
#include "cdimage.h"

namespace format = cd_image_format;

namespace {

bool is_a_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr(" !\"%&'()*+,-./:;<=>?_", c) != nullptr;
}

std::string upper(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

// The bytes a directory sector needs for ".", ".." and the files' records,
// with each file's identifier length given by length_of.
template <typename LengthOf>
std::size_t directory_bytes(const std::vector<CdImageFile>& files, LengthOf length_of) {
    std::size_t total = 2 * format::root_record_size;
    for (const CdImageFile& file : files) {
        total += format::record_size(length_of(file));
    }
    return total;
}

}  // namespace

bool cdi_place(const CdImageVolume& volume, CdImagePlacement& placement, std::string& why) {
    // The reset makes media_type start at 0, which means no diskette was found, and keeps
    // file_sectors index-aligned with volume.files.
    placement = CdImagePlacement{};
    const std::string& id = volume.volume_identifier;
    // Sixteen is the Joliet field's 32 bytes taken as UCS-2 characters, and allowing only
    // d-characters keeps the one text valid in both descriptors.
    bool id_ok = !id.empty() && id.size() <= format::joliet_volume_identifier_length;
    for (char c : id) {
        id_ok = id_ok && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
    }
    if (!id_ok) {
        why = "the volume identifier \"" + id + "\" is not 1 to 16 of A-Z, 0-9 and _";
        return false;
    }
    const std::string application = upper(volume.application_identifier);
    bool application_ok = volume.application_identifier.size() <= format::long_identifier_size / 2;
    for (std::size_t i = 0; i < volume.application_identifier.size() && application_ok; ++i) {
        const char c = volume.application_identifier[i];
        // The primary descriptor stores the identifier uppercased, so lowercase letters pass. The
        // range check also keeps out the null byte, which strchr would otherwise find as its own
        // terminator.
        application_ok = c >= 0x20 && c <= 0x7E && is_a_character(application[i]);
    }
    if (!application_ok) {
        why = "the application identifier \"" + volume.application_identifier +
              "\" is not up to 64 characters that ISO 9660 allows";
        return false;
    }
    CdiDate date;
    if (!cdi_date(volume.time, date)) {
        why = "the volume's time lies outside 1970 to 2155";
        return false;
    }
    // A 1,474,560-byte image matches the middle entry and gives media type 2; no match leaves 0.
    for (const format::EmulatedDiskette& diskette : format::emulated_diskettes) {
        if (diskette.image_size == volume.boot_image_size) {
            placement.media_type = diskette.media_type;
        }
    }
    if (placement.media_type == 0) {
        why = "a boot image of " + std::to_string(volume.boot_image_size) + " bytes is no diskette that can be emulated";
        return false;
    }
    for (std::size_t i = 0; i < volume.files.size(); ++i) {
        const CdImageFile& file = volume.files[i];
        if (!cdi_isisoname(file.iso_name)) {
            why = "\"" + file.iso_name + "\" is no ISO 9660 level 1 name";
            return false;
        }
        if (!cdi_isjolietname(file.joliet_name)) {
            why = "\"" + file.joliet_name + "\" is no Joliet name of printable ASCII characters";
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            // Joliet names are compared as the systems that read them do: without case.
            if (volume.files[j].iso_name == file.iso_name || upper(volume.files[j].joliet_name) == upper(file.joliet_name)) {
                why = "two files are named \"" + file.iso_name + "\" or \"" + file.joliet_name + "\"";
                return false;
            }
        }
    }
    const std::size_t version_length = sizeof format::file_version - 1;
    // These identifier lengths match what cdi_writehead writes. "README" becomes "README.;1", 9
    // bytes and a 42-byte record, and a Joliet name takes two bytes per character. Both sums start
    // with 68 bytes for "." and "..".
    if (directory_bytes(volume.files, [&](const CdImageFile& f) {
            return f.iso_name.size() + (f.iso_name.find('.') == std::string::npos ? 1 : 0) + version_length;
        }) >
            format::sector_size ||
        directory_bytes(volume.files, [](const CdImageFile& f) { return 2 * f.joliet_name.size(); }) >
            format::sector_size) {
        why = "the files' names do not fit one directory sector";
        return false;
    }

    // Files follow the 720 sectors of a 1.44 MB image, so the first starts at 747. A zero-byte
    // file takes no sector, so the next file starts at the same one.
    std::uint64_t sector = format::boot_image_sector + format::sectors_for(volume.boot_image_size);
    for (const CdImageFile& file : volume.files) {
        placement.file_sectors.push_back(static_cast<std::uint32_t>(sector));
        sector += format::sectors_for(file.size);
    }
    // Summing in 64 bits lets an overflow show here, before the extents are narrowed to 32 bits.
    if (sector > 0xFFFFFFFFu) {
        why = "the files are too large for one volume";
        return false;
    }
    placement.total_sectors = static_cast<std::uint32_t>(sector);
    return true;
}
