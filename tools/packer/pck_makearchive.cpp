#include "pck_internal.h"

#include <cstring>

namespace {

constexpr std::size_t max_members = 32767;
constexpr std::size_t max_name = 32767;
constexpr std::uint64_t max_file = 0x7FFFFFFF;  // file positions are signed 32-bit

void append(std::vector<std::uint8_t>& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

}  // namespace

bool pck_makearchive(const std::vector<std::uint8_t>& host, const std::vector<PckMember>& members, bool crctrailer,
                     std::vector<std::uint8_t>& out, std::string& error, const PckProgress& progress,
                     PckLevel level) {
    out.clear();
    if (members.size() > max_members) {
        error = "too many members (at most 32767)";
        return false;
    }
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

    out = host;
    const std::uint32_t prefix = static_cast<std::uint32_t>(host.size());
    std::vector<std::uint8_t> directory;
    std::size_t done = 0;
    for (const auto& m : members) {
        const std::uint64_t offset = out.size();
        PckProgress inner;
        if (progress) {
            inner = [&](std::size_t part, std::size_t) { progress(done + part, total); };
        }
        const std::vector<std::uint8_t> block = pck_makeblock(m.data.data(), m.data.size(), inner, level);
        done += m.data.size();
        if (offset + block.size() > max_file) {
            out.clear();
            error = "the archive would not stay below 2 GiB";
            return false;
        }
        out.insert(out.end(), block.begin(), block.end());

        const std::uint16_t n = static_cast<std::uint16_t>(m.name.size());
        directory.push_back(static_cast<std::uint8_t>(n));
        directory.push_back(static_cast<std::uint8_t>(n >> 8));
        directory.insert(directory.end(), m.name.begin(), m.name.end());
        pck::append32(directory, m.time);
        pck::append32(directory, m.utctime);
        pck::append32(directory, m.attributes);
        pck::append32(directory, static_cast<std::uint32_t>(m.data.size()));
        pck::append32(directory, pck::get32(&block[13]));  // payload length
        pck::append32(directory, static_cast<std::uint32_t>(offset));
        pck::append32(directory, pck::get32(&block[1]));   // CRC of the data
        pck::append32(directory, pck::get32(&block[9]));   // CRC of the payload
    }
    const std::uint64_t directoryoffset = out.size();
    if (directoryoffset + directory.size() + 14 + 10 > max_file) {
        out.clear();
        error = "the archive would not stay below 2 GiB";
        return false;
    }
    out.insert(out.end(), directory.begin(), directory.end());
    append(out, "TeCMP4");
    pck::append32(out, prefix);
    pck::append32(out, static_cast<std::uint32_t>(directoryoffset));
    if (crctrailer) {
        const std::uint32_t crc = pck::crc32(out.data(), out.size());
        append(out, "TeCRCL");
        pck::append32(out, crc);
    }
    if (progress) progress(total, total);
    return true;
}
