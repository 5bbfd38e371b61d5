/*
 * Builds test archives byte by byte in four forms, TeCMP4, TeCMP3, TeCMP2 and TeCOMP.
 * build_archive lays the member blocks from member_block after a prefix, then one directory_record
 * per member holding that block's offset, then a 14-byte trailer and, if asked, a 10-byte CRC
 * trailer. All numbers are little-endian through put16 and put32. The lh5 payloads, the seeded
 * text and noise data, and the file helpers supply the members' contents.
 */
#include "archive_writer.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "test_process.h"

#ifdef _WIN32
#include "packer.h"
#endif

namespace archive_test {

std::uint32_t crc32_of(const std::uint8_t* data, std::size_t size) {
    // Seeded with zlib's initial value, so this gives the standard CRC-32 of the range; size is
    // narrowed to uInt.
    uLong crc = crc32(0L, Z_NULL, 0);
    return static_cast<std::uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
}

void put16(Bytes& out, std::uint16_t v) {
    // Low byte first: 0x1234 goes out as 34 12.
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

namespace {

std::uint32_t directory_compressed_size(Form form, const Member& m) {
    if (form == Form::tecmp2 && m.shortform) {
        // 1 flag byte, the payload, a 4-byte CRC and a 4-byte size, which is exactly the short
        // block that member_block writes.
        return static_cast<std::uint32_t>(m.payload.size() + 9);  // the whole short block
    }
    return static_cast<std::uint32_t>(m.payload.size());
}

}  // namespace

Bytes directory_record(Form form, const Member& m, std::uint32_t offset) {
    Bytes r;
    // The optional overrides let a test store a wrong CRC; TeCOMP and TeCMP2 records never write
    // this value.
    const std::uint32_t payloadcrc = m.directorypayloadcrc.value_or(crc32_of(m.payload));
    if (form == Form::tecomp) {
        // A fixed 12-byte name field: zero-padded when shorter, cut off when longer.
        Bytes name(12, 0);
        std::memcpy(name.data(), m.name.data(), std::min<std::size_t>(12, m.name.size()));
        r.insert(r.end(), name.begin(), name.end());
        put16(r, m.dostime);
        put16(r, m.dosdate);
        put16(r, static_cast<std::uint16_t>(m.attributes));
        put32(r, static_cast<std::uint32_t>(m.data.size()));
        put32(r, static_cast<std::uint32_t>(m.payload.size()));
        put32(r, offset);
        put32(r, m.directorycrc.value_or(crc32_of(m.data)));
        // A zero byte, then the compressed flag, 1 or 0.
        r.push_back(0);
        r.push_back(m.compressed ? 1 : 0);
        return r;
    }
    // The other forms use a 16-bit length followed by the name with no padding.
    put16(r, static_cast<std::uint16_t>(m.name.size()));
    r.insert(r.end(), m.name.begin(), m.name.end());
    put32(r, m.time);
    if (form == Form::tecmp4) {
        put32(r, m.utctime);
    }
    put32(r, m.attributes);
    put32(r, static_cast<std::uint32_t>(m.data.size()));
    put32(r, directory_compressed_size(form, m));
    put32(r, offset);
    put32(r, m.directorycrc.value_or(crc32_of(m.data)));
    if (form != Form::tecmp2) {
        put32(r, payloadcrc);
    }
    return r;
}

Bytes member_block(Form form, const Member& m) {
    Bytes b;
    if (form == Form::tecomp) {
        return m.payload;  // bare payload
    }
    if (form == Form::tecmp2 && m.shortform) {
        b.push_back(m.compressed ? 1 : 0);
        b.insert(b.end(), m.payload.begin(), m.payload.end());
        put32(b, crc32_of(m.data));
        put32(b, static_cast<std::uint32_t>(m.data.size()));
        return b;
    }
    // The long block: flag 3 compressed or 2 stored, then the data CRC and size and the payload
    // CRC and size, which is 17 bytes ahead of the payload.
    b.push_back(m.compressed ? 3 : 2);
    put32(b, crc32_of(m.data));
    put32(b, static_cast<std::uint32_t>(m.data.size()));
    put32(b, crc32_of(m.payload));
    put32(b, static_cast<std::uint32_t>(m.payload.size()));
    b.insert(b.end(), m.payload.begin(), m.payload.end());
    return b;
}

Built build_archive(Form form, const Bytes& prefix, const std::vector<Member>& members,
                    bool crctrailer, bool write_empty_trailer) {
    Built built;
    built.bytes = prefix;
    for (const Member& m : members) {
        // The member points into an earlier member's block, shifted by blockshift, and adds no
        // bytes; at() throws if the index is not an earlier member's.
        if (m.sameblockas) {
            built.offsets.push_back(built.offsets.at(*m.sameblockas) + m.blockshift);
            continue;
        }
        built.offsets.push_back(static_cast<std::uint32_t>(built.bytes.size()));
        const Bytes block = member_block(form, m);
        built.bytes.insert(built.bytes.end(), block.begin(), block.end());
    }
    // The directory starts right after the last block.
    built.directoryoffset = static_cast<std::uint32_t>(built.bytes.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Bytes record = directory_record(form, members[i], built.offsets[i]);
        built.bytes.insert(built.bytes.end(), record.begin(), record.end());
    }
    // Signature (6 bytes), prefix length and directory offset make the 14-byte trailer; an archive
    // with no members gets one only when write_empty_trailer is set. The Form value indexes this
    // table.
    if (!members.empty() || write_empty_trailer) {
        static const char* const signatures[] = {"TeCMP4", "TeCMP3", "TeCMP2", "TeCOMP"};
        const char* signature = signatures[static_cast<int>(form)];
        built.bytes.insert(built.bytes.end(), signature, signature + 6);
        put32(built.bytes, static_cast<std::uint32_t>(prefix.size()));
        put32(built.bytes, built.directoryoffset);
    }
    if (crctrailer) {
        // The CRC covers every byte before the TeCRCL signature.
        const std::uint32_t crc = crc32_of(built.bytes);
        const char* signature = "TeCRCL";
        built.bytes.insert(built.bytes.end(), signature, signature + 6);
        put32(built.bytes, crc);
    }
    return built;
}

void set_trailer_prefixlength(Bytes& bytes, bool crctrailer, std::uint32_t prefixlength) {
    const std::size_t crcsize = crctrailer ? 10 : 0;
    // Skips the CRC trailer, goes back to the start of the 14-byte trailer and then past its
    // 6-byte signature. Example without a CRC trailer, 100 bytes: at = 92, so bytes 92..95 are
    // rewritten.
    const std::size_t at = bytes.size() - crcsize - 14 + 6;
    for (int i = 0; i < 4; ++i) {
        bytes.at(at + i) = static_cast<std::uint8_t>(prefixlength >> (8 * i));
    }
    if (crctrailer) {
        // The CRC is recomputed because the bytes it covers have just changed.
        const std::uint32_t crc = crc32_of(bytes.data(), bytes.size() - crcsize);
        for (int i = 0; i < 4; ++i) {
            bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
        }
    }
}

Member stored_member(const std::string& name, const Bytes& data) {
    Member m;
    m.name = name;
    m.data = data;
    // Stored means the payload is the data itself.
    m.payload = data;
    return m;
}

Member lh5_member(const std::string& name, const Bytes& data) {
    Member m;
    m.name = name;
    m.data = data;
    m.payload = lh5_payload(data);
    m.compressed = true;
    return m;
}

Bytes lh5_payload(const Bytes& data) {
    // Keyed by the input, so each distinct content is compressed only once per process.
    static std::map<Bytes, Bytes> cache;
    if (auto found = cache.find(data); found != cache.end()) {
        return found->second;
    }
#ifdef _WIN32
    // No lha runs under Windows: the vendor's own encoder makes the stream.
    return cache[data] = pck_compresslh5(data.data(), data.size());
#endif
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qarchive-lh5-" + std::to_string(test_process::id()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    write_bytes(dir / "member.bin", data);
    // Needs lha on the PATH; its output is silenced, and failure shows only as a nonzero exit or a
    // missing out.lzh.
    const std::string command = "cd '" + dir.string() + "' && lha co5 out.lzh member.bin >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(dir / "out.lzh")) {
        std::filesystem::remove_all(dir);
        throw std::runtime_error("lha (jlha-utils) is needed to make lh5 test payloads");
    }
    const Bytes lzh = read_bytes(dir / "out.lzh");
    std::filesystem::remove_all(dir);
    // Header: method at 2..6, compressed size at 7, header level at 20.
    if (lzh.size() < 22 || std::memcmp(lzh.data() + 2, "-lh5-", 5) != 0) {
        throw std::runtime_error("lha did not store an -lh5- member");
    }
    // The 4-byte compressed size at bytes 7..10.
    const std::uint32_t packed = static_cast<std::uint32_t>(lzh[7] | (lzh[8] << 8) | (lzh[9] << 16)) |
                                 (static_cast<std::uint32_t>(lzh[10]) << 24);
    std::size_t start = 0;
    // Level 0: the first byte is the header length without its first two bytes. Level 2: the first
    // two bytes are the whole header's length.
    switch (lzh[20]) {
    case 0: start = 2u + lzh[0]; break;
    case 2: start = static_cast<std::size_t>(lzh[0] | (lzh[1] << 8)); break;
    default: throw std::runtime_error("unexpected lzh header level");
    }
    // The header must not claim more compressed data than the file holds.
    if (start + packed > lzh.size()) {
        throw std::runtime_error("lzh member runs past its file");
    }
    Bytes payload(lzh.begin() + static_cast<std::ptrdiff_t>(start),
                  lzh.begin() + static_cast<std::ptrdiff_t>(start + packed));
    cache[data] = payload;
    return payload;
}

Bytes text_bytes(std::size_t size, std::uint32_t seed) {
    static const char* const words[] = {"boot ", "manager ", "diskette ", "sector ", "track ",
                                        "cylinder ", "setup ", "\r\n", "partition ", "quillon "};
    Bytes out;
    // The seed is scrambled first so that neighbouring seeds give different texts; then a linear
    // congruential step picks each word from its upper bits.
    std::uint32_t state = seed * 2654435761u + 1;
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        const char* w = words[(state >> 16) % 10];
        out.insert(out.end(), w, w + std::strlen(w));
    }
    // Cuts the last word so the result has exactly size bytes.
    out.resize(size);
    return out;
}

Bytes noise_bytes(std::size_t size, std::uint32_t seed) {
    Bytes out(size);
    // A xorshift generator: the XOR keeps seed 0 from starting in the all-zero state, which
    // xorshift never leaves. Each output byte is the low byte of the state.
    std::uint32_t state = seed ^ 0x9E3779B9u;
    for (auto& b : out) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<std::uint8_t>(state);
    }
    return out;
}

Bytes read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty result.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace archive_test
