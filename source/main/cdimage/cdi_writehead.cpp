/*
 * Builds every byte in front of the boot image: a zero-filled buffer of head_size. Each
 * descriptor, the boot catalog, both pairs of path tables and both root directories are written
 * into their fixed sectors of that buffer. The helpers write through raw pointers and trust their
 * sizes, so everything depends on a prior successful cdi_place. That call supplies each file's
 * start sector, the media type and the volume size, and it has checked that the names, identifiers
 * and date fit. The primary and Joliet sides share one date and one placement and differ only in
 * text encoding and sort order.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "cd_image_format.h"
#include "cdimage.h"

namespace format = cd_image_format;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Only sectors below 27 exist in head.
std::uint8_t* sector(Bytes& head, std::uint32_t number) {
    return head.data() + static_cast<std::size_t>(number) * format::sector_size;
}

// A text field of the primary descriptor: the bytes, padded with spaces.
void put_text(std::uint8_t* field, std::size_t size, const std::string& text) {
    // Longer text is cut off at the field's size; cdi_place keeps both identifiers within it.
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

// A text field of the Joliet descriptor: UCS-2 big-endian, padded with
// spaces; an odd last byte stays zero.
void put_ucs2(std::uint8_t* field, std::size_t size, const std::string& text) {
    std::memset(field, 0, size);
    // Each byte becomes one UCS-2 unit by zero extension, which is correct because cdi_place
    // allows only printable ASCII. A 37-byte field gets 18 units and its last byte stays 0.
    // "CDROM" in 32 bytes is 5 letters followed by 11 spaces (0x0020).
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const std::size_t c = i / 2;
        format::write_be16(field + i, c < text.size() ? static_cast<std::uint8_t>(text[c]) : std::uint16_t{' '});
    }
}

void put_long_date(std::uint8_t* field, const CdiDate& d) {
    char digits[format::long_date_size + 1];
    // Sixteen digits, with hundredths fixed at 00, plus snprintf's null need the 18-byte buffer;
    // only the digits are copied.
    std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d00", d.year, d.month, d.day, d.hour, d.minute,
                  d.second);
    std::memcpy(field, digits, format::long_date_size - 1);
    field[format::long_date_size - 1] = 0;  // UTC
}

void put_unspecified_date(std::uint8_t* field) {
    std::memset(field, '0', format::long_date_size - 1);
    field[format::long_date_size - 1] = 0;
}

void put_short_date(std::uint8_t* field, const CdiDate& d) {
    // cdi_place's range check keeps this value within 70 to 255.
    field[0] = static_cast<std::uint8_t>(d.year - format::first_year);
    field[1] = static_cast<std::uint8_t>(d.month);
    field[2] = static_cast<std::uint8_t>(d.day);
    field[3] = static_cast<std::uint8_t>(d.hour);
    field[4] = static_cast<std::uint8_t>(d.minute);
    field[5] = static_cast<std::uint8_t>(d.second);
    field[6] = 0;  // UTC
}

// One directory record at p; returns its size.
std::size_t put_record(std::uint8_t* p, const Bytes& identifier, std::uint32_t extent, std::uint32_t length,
                       bool directory, const CdiDate& date) {
    // Record sizes are always even: an identifier of 1 byte gives 34, and one of 9 bytes gives 42.
    // The largest identifier, 128 bytes from a 64-character Joliet name, gives 162, so the size
    // fits its length byte.
    const std::size_t size = format::record_size(identifier.size());
    p[format::record_length_at] = static_cast<std::uint8_t>(size);
    format::write_both32(p + format::record_extent_at, extent);
    format::write_both32(p + format::record_data_length_at, length);
    put_short_date(p + format::record_date_at, date);
    p[format::record_flags_at] = directory ? format::flag_directory : 0;
    format::write_both16(p + format::record_volume_sequence_at, 1);
    p[format::record_identifier_length_at] = static_cast<std::uint8_t>(identifier.size());
    std::memcpy(p + format::record_identifier_at, identifier.data(), identifier.size());
    return size;
}

Bytes iso_identifier(const CdImageFile& file) {
    // The dot separates name and extension even when there is no extension.
    const std::string dot = file.iso_name.find('.') == std::string::npos ? "." : "";
    // "README" becomes "README.;1" and "A.TXT" becomes "A.TXT;1", the lengths cdi_place budgets
    // for.
    const std::string text = file.iso_name + dot + format::file_version;
    return Bytes(text.begin(), text.end());
}

Bytes joliet_identifier(const CdImageFile& file) {
    // Each character takes two bytes, big-endian: "ab" becomes 00 61 00 62.
    Bytes identifier(2 * file.joliet_name.size());
    for (std::size_t i = 0; i < file.joliet_name.size(); ++i) {
        format::write_be16(identifier.data() + 2 * i, static_cast<std::uint8_t>(file.joliet_name[i]));
    }
    return identifier;
}

// A root directory: ".", "..", then the files in identifier order.
void put_directory(std::uint8_t* p, std::uint32_t self, const CdImageVolume& volume,
                   const CdImagePlacement& placement, bool joliet, const CdiDate& date) {
    // Indices are sorted instead of files, so placement.file_sectors[i] stays paired with
    // volume.files[i]. Each directory sorts by its own names, so the two orders may differ.
    std::vector<std::size_t> order(volume.files.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const CdImageFile& fa = volume.files[a];
        const CdImageFile& fb = volume.files[b];
        return joliet ? cdi_compareidentifiers(fa.joliet_name, fb.joliet_name) < 0
                      : cdi_compareidentifiers(fa.iso_name, fb.iso_name) < 0;
    });
    // The root is its own parent, so "." and ".." both point at this sector, with a length of one
    // sector.
    p += put_record(p, Bytes{format::identifier_self}, self, format::sector_size, true, date);
    p += put_record(p, Bytes{format::identifier_parent}, self, format::sector_size, true, date);
    // There is no bounds check here; cdi_place has made sure every record fits this one sector.
    for (std::size_t i : order) {
        const CdImageFile& file = volume.files[i];
        p += put_record(p, joliet ? joliet_identifier(file) : iso_identifier(file), placement.file_sectors[i],
                        file.size, false, date);
    }
}

// The path tables of a volume whose only directory is the root: one record,
// little-endian in the L table and big-endian in the M table.
void put_path_tables(std::uint8_t* l_table, std::uint8_t* m_table, std::uint32_t root) {
    // Every byte of each table beyond these fields, including the pad after the identifier, stays
    // zero from the head's fill. Parent 1 names the root's own record.
    for (std::uint8_t* p : {l_table, m_table}) {
        p[format::path_identifier_length_at] = 1;
        p[format::path_identifier_at] = format::identifier_self;
    }
    le::write32(l_table + format::path_extent_at, root);
    le::write16(l_table + format::path_parent_at, 1);
    format::write_be32(m_table + format::path_extent_at, root);
    format::write_be16(m_table + format::path_parent_at, 1);
}

void put_descriptor_start(std::uint8_t* p, std::uint8_t type) {
    p[format::type_at] = type;
    std::memcpy(p + format::standard_identifier_at, format::standard_identifier, sizeof format::standard_identifier - 1);
    p[format::version_at] = format::descriptor_version;
}

// The primary or the Joliet descriptor.
void put_volume_descriptor(std::uint8_t* p, const CdImageVolume& volume, const CdImagePlacement& placement,
                           bool joliet, const CdiDate& date) {
    put_descriptor_start(p, joliet ? format::type_supplementary : format::type_primary);
    // Choosing one encoder for the whole descriptor lets the same calls fill both kinds.
    const auto text = joliet ? put_ucs2 : put_text;
    std::string application = volume.application_identifier;
    // The primary descriptor allows only a-characters, which have no lowercase; Joliet keeps the
    // case as given.
    if (!joliet) {
        for (char& c : application) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    // Empty text fills the field with spaces, as bytes or as UCS-2 units.
    text(p + format::system_identifier_at, format::system_identifier_size, "");
    text(p + format::volume_identifier_at, format::volume_identifier_size, volume.volume_identifier);
    format::write_both32(p + format::volume_space_size_at, placement.total_sectors);
    if (joliet) {
        std::memcpy(p + format::escape_sequences_at, format::joliet_escape_sequence,
                    sizeof format::joliet_escape_sequence - 1);
    }
    format::write_both16(p + format::volume_set_size_at, 1);
    format::write_both16(p + format::volume_sequence_number_at, 1);
    format::write_both16(p + format::logical_block_size_at, format::sector_size);
    // Each path table is one 10-byte root record.
    format::write_both32(p + format::path_table_size_at, format::root_path_record_size);
    le::write32(p + format::path_table_l_at,
                joliet ? format::joliet_path_table_l_sector : format::primary_path_table_l_sector);
    format::write_be32(p + format::path_table_m_at,
                       joliet ? format::joliet_path_table_m_sector : format::primary_path_table_m_sector);
    // The root record inside the descriptor points at the same root sector that put_directory
    // fills.
    put_record(p + format::root_record_at, Bytes{format::identifier_self},
               joliet ? format::joliet_root_sector : format::primary_root_sector, format::sector_size, true, date);
    text(p + format::volume_set_identifier_at, format::long_identifier_size, "");
    text(p + format::publisher_identifier_at, format::long_identifier_size, "");
    text(p + format::preparer_identifier_at, format::long_identifier_size, "");
    text(p + format::application_identifier_at, format::long_identifier_size, application);
    text(p + format::copyright_file_at, format::file_identifier_field_size, "");
    text(p + format::abstract_file_at, format::file_identifier_field_size, "");
    text(p + format::bibliographic_file_at, format::file_identifier_field_size, "");
    put_long_date(p + format::creation_date_at, date);
    put_long_date(p + format::modification_date_at, date);
    put_unspecified_date(p + format::expiration_date_at);
    put_unspecified_date(p + format::effective_date_at);
    p[format::file_structure_version_at] = 1;
}

void put_boot_record(std::uint8_t* p) {
    put_descriptor_start(p, format::type_boot_record);
    std::memcpy(p + format::boot_system_identifier_at, format::el_torito_identifier,
                sizeof format::el_torito_identifier - 1);
    le::write32(p + format::boot_catalog_pointer_at, format::boot_catalog_sector);
}

void put_boot_catalog(std::uint8_t* p, const CdImagePlacement& placement) {
    p[format::validation_header_at] = format::validation_header_id;
    p[format::validation_platform_at] = format::platform_80x86;
    p[format::validation_key_at] = format::validation_key[0];
    p[format::validation_key_at + 1] = format::validation_key[1];
    // The checksum slot is still zero from the fill, so summing all sixteen words counts it as 0.
    // Writing 0x10000 minus the sum then makes all sixteen wrap to 0. With header word 0x0001 and
    // key word 0xAA55, the sum is 0xAA56 and the checksum is 0x55AA. A sum of 0 yields 0, because
    // 0x10000 narrows to 0.
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < format::catalog_entry_size; i += 2) {
        sum = static_cast<std::uint16_t>(sum + le::read16(p + i));
    }
    le::write16(p + format::validation_checksum_at, static_cast<std::uint16_t>(0x10000 - sum));

    std::uint8_t* entry = p + format::default_entry_at;
    entry[format::entry_indicator_at] = format::indicator_bootable;
    entry[format::entry_media_type_at] = placement.media_type;
    // Segment 0 leaves the BIOS's usual load address, and the entry points at the image in sector
    // 27.
    le::write16(entry + format::entry_load_segment_at, 0);
    entry[format::entry_system_type_at] = 0;
    le::write16(entry + format::entry_sector_count_at, format::emulated_sectors_loaded);
    le::write32(entry + format::entry_load_rba_at, format::boot_image_sector);
}

}  // namespace

// Call this only after cdi_place has succeeded for the same volume. That guarantees the date
// converts and that the placement and names fit what these helpers write.
std::vector<std::uint8_t> cdi_writehead(const CdImageVolume& volume, const CdImagePlacement& placement) {
    // The zero fill supplies every field that is not written: the system area, reserved bytes, the
    // catalog's maker text, and the checksum slot before it is summed.
    Bytes head(format::head_size, 0);
    CdiDate date;
    cdi_date(volume.time, date);  // cdi_place has checked it
    put_volume_descriptor(sector(head, format::primary_descriptor_sector), volume, placement, false, date);
    put_boot_record(sector(head, format::boot_record_sector));
    put_volume_descriptor(sector(head, format::joliet_descriptor_sector), volume, placement, true, date);
    // The terminator carries only the common descriptor start; the rest of its sector stays zero.
    put_descriptor_start(sector(head, format::terminator_sector), format::type_terminator);
    put_boot_catalog(sector(head, format::boot_catalog_sector), placement);
    // Each helper writes only into its own sector, so these calls could run in any order.
    put_path_tables(sector(head, format::primary_path_table_l_sector), sector(head, format::primary_path_table_m_sector),
                    format::primary_root_sector);
    put_path_tables(sector(head, format::joliet_path_table_l_sector), sector(head, format::joliet_path_table_m_sector),
                    format::joliet_root_sector);
    put_directory(sector(head, format::primary_root_sector), format::primary_root_sector, volume, placement, false,
                  date);
    put_directory(sector(head, format::joliet_root_sector), format::joliet_root_sector, volume, placement, true, date);
    return head;
}
