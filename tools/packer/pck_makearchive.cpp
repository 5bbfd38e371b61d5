/*
 * Builds an archive from a host file and members. The host's bytes come first, unchanged. Each
 * member follows as a compressed block, then a directory holding each member's name and record. A
 * trailer gives the host's size and the directory's offset, and an optional CRC-32 covers
 * everything before it. All limits on members, names and size are checked before any output is
 * kept.
 */
#include "pck_internal.h"

#include "archive_format.h"
#include "ccompressfile.h"

namespace {

namespace af = archive_format;
constexpr std::size_t max_members = ccf_maxentries;
constexpr std::size_t max_name = af::longest_name;
constexpr std::uint64_t max_file = 0x7FFFFFFF;  // file positions are signed 32-bit

}  // namespace

bool pck_makearchive(const std::vector<std::uint8_t>& host, const std::vector<PckMember>& members, bool crctrailer,
                     std::vector<std::uint8_t>& out, std::string& error, const PckProgress& progress,
                     PckLevel level) {
    // On every failure path out is left empty, so a caller never sees half an archive.
    out.clear();
    if (members.size() > max_members) {
        error = "too many members (at most 32767)";
        return false;
    }
    // Total is used only to scale the progress reports over all members.
    std::uint64_t total = 0;
    for (const auto& m : members) {
        if (m.name.empty() || m.name.size() > max_name) {
            error = "member name '" + m.name.substr(0, 64) + "' must be 1 to 32767 bytes long";
            return false;
        }
        total += m.data.size();
    }
    if (host.size() > max_file) {
        error = "the host file must be smaller than 2 GiB";
        return false;
    }

    // Member and directory offsets are positions in the whole output, so they count the host's
    // bytes.
    out = host;
    const std::uint32_t prefix = static_cast<std::uint32_t>(host.size());
    std::vector<std::uint8_t> directory;
    std::size_t done = 0;
    for (const auto& m : members) {
        const std::uint64_t offset = out.size();
        PckProgress inner;
        if (progress) {
            // Maps one member's progress onto the whole archive: done, captured by reference, is
            // the bytes of the members already encoded.
            inner = [&](std::size_t part, std::size_t) { progress(done + part, total); };
        }
        const std::vector<std::uint8_t> block = pck_makeblock(m.data.data(), m.data.size(), inner, level);
        done += m.data.size();
        // The block's size is known only after compressing, so this check cannot come earlier.
        if (offset + block.size() > max_file) {
            out.clear();
            error = "the archive would not stay below 2 GiB";
            return false;
        }
        out.insert(out.end(), block.begin(), block.end());

        le::append16(directory, static_cast<std::uint16_t>(m.name.size()));
        directory.insert(directory.end(), m.name.begin(), m.name.end());
        // The sizes and CRCs are read back from the block's own header, so the record matches the
        // method chosen there (stored or lh5).
        const block_format::LongHeader header = block_format::read_long_header(block.data());
        std::uint8_t fields[af::record_fields_tecmp4];
        af::write_record_fields(fields, {m.time, m.utctime, m.attributes, header.originalsize,
                                         header.payloadlength, static_cast<std::uint32_t>(offset), header.outputcrc,
                                         header.payloadcrc});
        directory.insert(directory.end(), fields, fields + sizeof fields);
    }
    const std::uint64_t directoryoffset = out.size();
    // The CRC trailer's size is counted even when none is written.
    if (directoryoffset + directory.size() + af::trailer_size + af::crctrailer_size > max_file) {
        out.clear();
        error = "the archive would not stay below 2 GiB";
        return false;
    }
    out.insert(out.end(), directory.begin(), directory.end());
    std::uint8_t trailer[af::trailer_size];
    af::write_trailer(trailer, prefix, static_cast<std::uint32_t>(directoryoffset));
    out.insert(out.end(), trailer, trailer + sizeof trailer);
    if (crctrailer) {
        std::uint8_t crcbytes[af::crctrailer_size];
        // The CRC covers the host, the blocks, the directory and the trailer.
        af::write_crc_trailer(crcbytes, pck::crc32(out.data(), out.size()));
        out.insert(out.end(), crcbytes, crcbytes + sizeof crcbytes);
    }
    if (progress) progress(total, total);
    return true;
}
