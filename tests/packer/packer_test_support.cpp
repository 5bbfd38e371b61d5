/*
 * Test support for the packer. Seeded generators make repeatable sample data. frame_lh5 and
 * engine_decode wrap a bare lh5 stream in a method-3 block and run it through the CCompress
 * engine. lzh_archive builds a one-member archive by hand. All four generators share one xorshift
 * step and differ only in how they shape its output. The file helpers and run drive outside tools
 * through the shell (java for jlha, mkfs.fat and mcopy) and report trouble as non-fatal gtest
 * failures, so a test keeps going and checks what it got.
 */
#include "packer_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ccompress.h"
#include "ccr.h"

namespace {

// One xorshift32 step on the caller's state, which it also returns. A zero state stays zero
// forever, which is why every generator starts from seed | 1.
std::uint32_t next(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reflected CRC-16 with polynomial 0xA001 and start value 0, taken one bit at a time, low bit
// first. Only the archive header below uses it; the engine never sees it.
std::uint16_t crc16(const Bytes& data) {
    std::uint16_t crc = 0;
    for (std::uint8_t byte : data) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

}  // namespace

// Each byte is the top 8 bits of a fresh step, so equal seeds give equal bytes. Seeds that differ
// only in the lowest bit, such as 6 and 7, give the same bytes, since both become 7.
Bytes random_bytes(std::size_t size, std::uint32_t seed) {
    Bytes b(size);
    std::uint32_t s = seed | 1;
    for (auto& x : b) x = static_cast<std::uint8_t>(next(s) >> 24);
    return b;
}

Bytes text_bytes(std::size_t size, std::uint32_t seed) {
    static const char* words[] = {"the", "diskette", "setup", "archive", "member", "of", "and", "track",
                                  "compressed", "block", "window", "a", "to", "is", "Quillon", "manual",
                                  "boot", "sector", "copy", "length", "distance", "code", "table", "in"};
    Bytes b;
    std::uint32_t s = seed | 1;
    while (b.size() < size) {
        // Each word is picked by the step modulo the table's 24 entries.
        const char* w = words[next(s) % (sizeof words / sizeof *words)];
        b.insert(b.end(), w, w + std::strlen(w));
        // Of the 16 values, 0 gives a newline, 1 a comma and the other 14 a space.
        const std::uint32_t r = next(s) % 16;
        b.push_back(r == 0 ? '\n' : r == 1 ? ',' : ' ');
        // After about one word in 97, a number below 100000 follows the separator directly, with
        // no space before the next word.
        if (next(s) % 97 == 0) {
            const std::string number = std::to_string(next(s) % 100000);
            b.insert(b.end(), number.begin(), number.end());
        }
    }
    // The loop can overshoot by a word; the resize cuts it mid-word so the length is exact, and
    // size 0 gives an empty result.
    b.resize(size);
    return b;
}

Bytes skewed_bytes(std::size_t size, std::uint32_t seed) {
    Bytes b(size);
    std::uint32_t s = seed | 1;
    for (auto& x : b) {
        const std::uint32_t r = next(s);
        // Three steps in four have bit 8 or 9 set and give a byte from 0 to 3. The rest take the
        // top byte, so most output is four values with others scattered between.
        x = static_cast<std::uint8_t>((r & 0x300) ? (r & 3) : (r >> 24));
    }
    return b;
}

// Repeats until size is reached: a fixed prologue, one byte that is a multiple of 8 from 8 to 64,
// then 8 to 47 instructions each drawn from seven patterns, then a fixed epilogue. The resize cuts
// the last function short.
Bytes code_bytes(std::size_t size, std::uint32_t seed) {
    Bytes b;
    std::uint32_t s = seed | 1;
    const std::uint8_t prologue[] = {0x55, 0x48, 0x89, 0xE5, 0x41, 0x57, 0x41, 0x56, 0x53, 0x48, 0x83, 0xEC};
    const std::uint8_t epilogue[] = {0x48, 0x83, 0xC4, 0x18, 0x5B, 0x41, 0x5E, 0x41, 0x5F, 0x5D, 0xC3, 0xCC};
    while (b.size() < size) {
        b.insert(b.end(), prologue, prologue + sizeof prologue);
        b.push_back(static_cast<std::uint8_t>(8 * (1 + next(s) % 8)));
        const std::uint32_t instructions = 8 + next(s) % 40;
        for (std::uint32_t i = 0; i < instructions; ++i) {
            const auto reg = static_cast<std::uint8_t>(next(s) % 8);
            const auto disp = static_cast<std::uint8_t>(8 * (next(s) % 16));
            switch (next(s) % 7) {
                case 0: b.insert(b.end(), {0x48, 0x8B, static_cast<std::uint8_t>(0x45 | reg << 3), disp}); break;
                case 1: b.insert(b.end(), {0x48, 0x89, static_cast<std::uint8_t>(0x45 | reg << 3), disp}); break;
                case 2: b.insert(b.end(), {0x48, 0x85, static_cast<std::uint8_t>(0xC0 | reg)}); break;
                case 3: b.insert(b.end(), {0x74, static_cast<std::uint8_t>(next(s) % 64)}); break;
                case 4: b.insert(b.end(), {0x31, static_cast<std::uint8_t>(0xC0 | reg << 3 | reg)}); break;
                case 5: {
                    // A call to one of a few hundred functions: rel32 little-endian.
                    const std::uint32_t target = (next(s) % 300) * 64;
                    // The offset is (step mod 300) * 64, at most 299 * 64 = 19136, which fits in
                    // the three low bytes, so the fourth byte is always written as zero.
                    b.insert(b.end(), {0xE8, static_cast<std::uint8_t>(target), static_cast<std::uint8_t>(target >> 8),
                                       static_cast<std::uint8_t>(target >> 16), 0x00});
                    break;
                }
                default:
                    b.insert(b.end(), {0x48, 0x8D, static_cast<std::uint8_t>(0x05 | reg << 3),
                                       static_cast<std::uint8_t>(next(s)), static_cast<std::uint8_t>(next(s)), 0x00,
                                       0x00});
                    break;
            }
        }
        b.insert(b.end(), epilogue, epilogue + sizeof epilogue);
    }
    b.resize(size);
    return b;
}

std::uint32_t crc32_of(const Bytes& data) {
    std::uint32_t crc = 0;
    ccr_init(crc);
    // For empty data the update is skipped, so only init and final touch the value.
    if (!data.empty()) ccr_update(data.data(), static_cast<std::uint32_t>(data.size()), crc);
    ccr_final(crc);
    return crc;
}

// Lays out a 17-byte header and then the stream. The header is the method byte 3 and four
// little-endian 32-bit fields: CRC-32 and size of the original, then CRC-32 and size of the
// stream. A 100-byte stream makes a 117-byte block.
Bytes frame_lh5(const Bytes& original, const Bytes& stream) {
    Bytes block;
    block.push_back(3);
    put32(block, crc32_of(original));
    put32(block, static_cast<std::uint32_t>(original.size()));
    put32(block, crc32_of(stream));
    put32(block, static_cast<std::uint32_t>(stream.size()));
    block.insert(block.end(), stream.begin(), stream.end());
    return block;
}

bool engine_decode(const Bytes& block, std::size_t capacity, Bytes& out, int& result) {
    // A fresh engine per call with reporterrors cleared; capacity is passed as the output limit.
    CCompress engine;
    engine.reporterrors = 0;
    out.assign(capacity + 1, 0);
    result = ccm_decompressmemory(engine, block.data(), out.data(), 0, static_cast<std::int32_t>(block.size()), 0,
                                  static_cast<std::uint32_t>(capacity));
    // On success out is cut to the engine's outlength, otherwise to capacity, so a failed decode
    // still leaves capacity bytes to inspect.
    out.resize(result == ccm_ok ? engine.outlength : capacity);
    return result == ccm_ok;
}

std::string temp_dir() {
    // mkdtemp replaces the six X's in place, which needs the writable buffer that
    // std::string::data gives.
    std::string pattern = std::string(QUILLON_BINARY_DIR) + "/packer-test-XXXXXX";
    // A failure is recorded but the pattern is still returned, so the caller goes on with a path
    // that may not exist.
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    return pattern;
}

Bytes read_file(const std::string& path) {
    // Reads the whole file as bytes; a file that cannot be opened gives an empty result rather
    // than an error.
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

int run(const std::string& command, std::string* output) {
    // The command is read by the shell. Only stdout is captured; stderr passes through unless the
    // command redirects it.
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    const int status = pclose(pipe);
    if (output) *output = text;
    // -1 also covers a child that did not exit normally, such as one killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Bytes lzh_archive(const Bytes& original, const Bytes& stream, const std::string& name) {
    // The body is the method id, compressed and original sizes, time stamp, attribute, level, name
    // length and name, and the CRC-16 of the original. That is 22 bytes plus the name, so "A.TXT"
    // gives 27.
    Bytes body = {'-', 'l', 'h', '5', '-'};
    put32(body, static_cast<std::uint32_t>(stream.size()));
    put32(body, static_cast<std::uint32_t>(original.size()));
    put32(body, 0x5A2E0000);  // 2025-01-14 00:00, MS-DOS date and time
    body.push_back(0x20);      // attribute
    body.push_back(0);         // header level 0
    body.push_back(static_cast<std::uint8_t>(name.size()));
    body.insert(body.end(), name.begin(), name.end());
    const std::uint16_t crc = crc16(original);
    body.push_back(static_cast<std::uint8_t>(crc));
    body.push_back(static_cast<std::uint8_t>(crc >> 8));
    // The checksum is the sum of the body bytes mod 256; the size byte and the checksum itself are
    // not counted.
    std::uint8_t sum = 0;
    for (std::uint8_t x : body) sum = static_cast<std::uint8_t>(sum + x);
    Bytes archive;
    // The 3 is the size byte, the checksum byte and the end marker.
    archive.reserve(body.size() + stream.size() + 3);
    archive.push_back(static_cast<std::uint8_t>(body.size()));
    archive.push_back(sum);
    archive.insert(archive.end(), body.begin(), body.end());
    archive.insert(archive.end(), stream.begin(), stream.end());
    archive.push_back(0);  // end of archive
    return archive;
}

std::vector<std::size_t> jlha_lh5_sizes(const std::vector<std::string>& files, const std::string& dir) {
    // One java run handles all files, taking for each an input path and an output path jlha<i>.lh5
    // in dir.
    std::string command = "java -cp " JLHA_JAR ":" JLHA_CLASSES " JlhaLh5";
    for (std::size_t i = 0; i < files.size(); ++i) {
        command += " '" + files[i] + "' '" + dir + "/jlha" + std::to_string(i) + ".lh5'";
    }
    std::string output;
    const int status = run(command, &output);
    std::vector<std::size_t> sizes;
    if (status != 0) {
        ADD_FAILURE() << "jlha's library did not run (java, " JLHA_JAR "): " << command;
        return sizes;
    }
    // Each output line is read as original size, compressed size and seconds, and only the
    // compressed size is kept. Parsing stops at the first line that does not fit, so fewer sizes
    // than files can come back.
    std::istringstream lines(output);
    std::size_t original = 0;
    std::size_t compressed = 0;
    double seconds = 0;
    while (lines >> original >> compressed >> seconds) sizes.push_back(compressed);
    return sizes;
}

Bytes fat_diskette(const std::string& dir, const std::vector<std::string>& files) {
    const std::string image = dir + "/fat.img";
    // Any image left in dir by an earlier call is removed first, so mkfs.fat -C starts from no
    // file.
    std::remove(image.c_str());
    // 1440 blocks of 1 KiB make the 1.44 MB image; the tool's output is discarded.
    if (run("mkfs.fat -C '" + image + "' 1440 >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "mkfs.fat failed (dosfstools)";
        return {};
    }
    for (const auto& f : files) {
        // Each file goes to the root directory. A failed copy is recorded and the rest are still
        // copied, so the returned image may lack files.
        if (run("mcopy -i '" + image + "' '" + f + "' ::/ 2>&1") != 0) ADD_FAILURE() << "mcopy failed (mtools)";
    }
    return read_file(image);
}

// The tool's path inside this build tree.
std::string qarc_path() { return std::string(QUILLON_BINARY_DIR) + "/tools/qarc/qarc"; }
