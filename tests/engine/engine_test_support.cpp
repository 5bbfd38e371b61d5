/*
 * Builds inputs for the decompression engine tests: blocks framed in the engine's short and long
 * layouts, hand-built LH5 bit streams, members lifted from LZH archives, archives made by an
 * external Java packer, and seeded test data. decode_memory runs ccm_decompressmemory on one
 * block. Lh5Writer writes through its BitWriter. block must be called before literal and match,
 * which use the codes it keeps.
 */
#include "engine_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "block_format.h"
#include "ccr.h"

// ccr_update is skipped for empty data, so an empty buffer gives the initial value passed through
// ccr_final.
std::uint32_t crc32_of(const Bytes& data) {
    std::uint32_t crc;
    ccr_init(crc);
    if (!data.empty()) {
        ccr_update(data.data(), std::uint32_t(data.size()), crc);
    }
    ccr_final(crc);
    return crc;
}

namespace {
void put_le32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(std::uint8_t(v >> (8 * i)));
    }
}
// The highest-addressed byte is shifted in first, which reads little-endian. Reading past the
// buffer throws instead.
std::uint32_t get_le(const Bytes& b, std::size_t at, int width) {
    if (at + std::size_t(width) > b.size()) {
        throw std::runtime_error("lzh: header runs past the end");
    }
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) {
        v = v << 8 | b[at + std::size_t(i)];
    }
    return v;
}
}  // namespace

// Long layout: the method byte, then the original's CRC and size and the payload's CRC and size,
// each four bytes little-endian, then the payload. That is 17 header bytes. outcrc and size are
// written as given, and frame_long computes them from the original.
Bytes frame_long_raw(std::uint8_t method, std::uint32_t outcrc, std::uint32_t size, const Bytes& payload) {
    Bytes b{method};
    put_le32(b, outcrc);
    put_le32(b, size);
    put_le32(b, crc32_of(payload));
    put_le32(b, std::uint32_t(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

Bytes frame_long(std::uint8_t method, const Bytes& original, const Bytes& payload) {
    return frame_long_raw(method, crc32_of(original), std::uint32_t(original.size()), payload);
}

// Short layout: the method byte, the payload, then the original's CRC and size, so 1 + n + 8
// bytes.
Bytes frame_short(std::uint8_t method, const Bytes& original, const Bytes& payload) {
    Bytes b{method};
    b.insert(b.end(), payload.begin(), payload.end());
    put_le32(b, crc32_of(original));
    put_le32(b, std::uint32_t(original.size()));
    return b;
}

std::vector<Bytes> blocks_of_every_method(const Bytes& original, const Bytes& payload) {
    return {frame_short(0, original, original), frame_short(1, original, payload), frame_long(2, original, original),
            frame_long(3, original, payload)};
}

// Writes width bits, most significant first, filling each byte from its top bit. A fresh zero byte
// starts whenever used_ wraps to 0. For example, put(5, 3) on an empty writer gives 0xA0 with
// used_ at 3.
void BitWriter::put(std::uint32_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        if (used_ == 0) {
            out_.push_back(0);
        }
        if ((value >> i) & 1) {
            out_.back() |= std::uint8_t(0x80 >> used_);
        }
        used_ = (used_ + 1) & 7;
    }
}

// Lengths under 7 take three bits. Longer ones send 7, then a 1 for each step past 7, then a
// closing 0. For example, 9 gives 111 1 1 0.
void BitWriter::put_small_length(int length) {
    if (length < 7) {
        put(std::uint32_t(length), 3);
        return;
    }
    put(7, 3);
    for (int i = 7; i < length; ++i) {
        put(1, 1);
    }
    put(0, 1);
}

// Shorter codes come first, ties go by symbol, and each step to the next length doubles the
// running code. For lengths {2,1,2}, symbol 1 gets 0, symbol 0 gets 10 and symbol 2 gets 11. A
// symbol of length 0 never matches, so asking for it throws.
std::uint32_t canonical_code(const std::vector<int>& lengths, int symbol) {
    // Codes in order of length, then symbol, counted from 0.
    std::uint32_t code = 0;
    for (int len = 1; len <= 16; ++len) {
        for (std::size_t s = 0; s < lengths.size(); ++s) {
            if (lengths[s] != len) {
                continue;
            }
            if (int(s) == symbol) {
                return code;
            }
            ++code;
        }
        code <<= 1;
    }
    throw std::logic_error("canonical_code: symbol has no code");
}

void BitWriter::put_code(const std::vector<int>& lengths, int symbol) {
    put(canonical_code(lengths, symbol), lengths[std::size_t(symbol)]);
}

Bytes BitWriter::bytes() const { return out_; }

// Byte 0 gives the base header size at levels 0 and 1, and the first two bytes give the whole
// header at level 2. Bytes 2 to 6 hold the method name, 7 to 10 the packed size, 11 to 14 the
// original size, and byte 20 the level.
LzhMember lift_first_member(const Bytes& a) {
    if (a.size() < 22) {
        throw std::runtime_error("lzh: too short for a header");
    }
    const int level = a[20];
    LzhMember m;
    m.method.assign(a.begin() + 2, a.begin() + 7);
    std::uint32_t packed = get_le(a, 7, 4);
    m.originalsize = get_le(a, 11, 4);
    std::size_t data = 0;
    if (level == 0) {
        data = 2 + std::size_t(a[0]);
    } else if (level == 1) {
        // The compressed size counts the extended headers that follow the base header.
        std::size_t at = 2 + std::size_t(a[0]);
        // Each extended header ends with the two-byte size of the next one. The loop reads the
        // size just before at, skips that many bytes and takes them off packed, until a size of 0.
        std::uint32_t next = get_le(a, at - 2, 2);
        while (next != 0) {
            packed -= next;
            at += next;
            next = get_le(a, at - 2, 2);
        }
        data = at;
    } else if (level == 2) {
        data = get_le(a, 0, 2);
    } else {
        throw std::runtime_error("lzh: unknown header level");
    }
    if (data + packed > a.size()) {
        throw std::runtime_error("lzh: member data runs past the end");
    }
    m.payload.assign(a.begin() + std::ptrdiff_t(data), a.begin() + std::ptrdiff_t(data + packed));
    return m;
}

Bytes read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_whole_file(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// Writes data into workdir and removes any earlier archive so an old one is not read back. It then
// runs MakeLh5 under java with one member, member.bin, and passes a positive block_size as an
// extra argument. Any nonzero exit status throws.
Bytes jlha_pack(const Bytes& data, int block_size, const std::string& workdir) {
    const std::string input = workdir + "/jlha-input.bin";
    const std::string archive = workdir + "/jlha-output.lzh";
    write_whole_file(input, data);
    std::remove(archive.c_str());
    std::string command = "java -cp '" JLHA_JAR ":" MAKELH5_CLASSES "' MakeLh5 '" + archive +
                          "' member.bin '" + input + "'";
    if (block_size > 0) {
        command += " " + std::to_string(block_size);
    }
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("jlha fixture maker failed (is a Java runtime and jlha installed?): " +
                                 command);
    }
    return read_whole_file(archive);
}

// The seeded mt19937 makes the bytes follow from size and seed alone. The last word is cut so the
// result is exactly size bytes.
Bytes make_text(std::size_t size, std::uint32_t seed) {
    static const char* const words[] = {"the ", "setup ", "diskette ", "manual ", "boot ", "of ",
                                        "and ", "sector ", "track ", "Quillon ", "is ", "a ",
                                        "to ", "archive ", "member\n", "window ", "12345 ", "(c) "};
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < size) {
        const char* w = words[rng() % (sizeof words / sizeof words[0])];
        while (*w && b.size() < size) {
            b.push_back(std::uint8_t(*w++));
        }
    }
    return b;
}

Bytes make_random(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(size);
    for (auto& x : b) {
        x = std::uint8_t(rng());
    }
    return b;
}

// Alternating stretches of text, random bytes, runs and structured binary.
Bytes make_mixed(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < size) {
        // Each stretch is 512 to 20511 bytes, cut to what is left.
        const std::size_t piece = std::min<std::size_t>(size - b.size(), 512 + rng() % 20000);
        Bytes part;
        // The kind of stretch, its own seed and its fill byte all come from the one generator, so
        // the whole mix follows from seed.
        switch (rng() % 4) {
        case 0: part = make_text(piece, rng()); break;
        case 1: part = make_random(piece, rng()); break;
        case 2: part.assign(piece, std::uint8_t(rng())); break;
        default:
            for (std::size_t i = 0; i < piece; ++i) {
                part.push_back(std::uint8_t((i % 4 == 0) ? i >> 2 : (i % 7) * 3));
            }
        }
        b.insert(b.end(), part.begin(), part.end());
    }
    return b;
}

// The output is prefilled with 0xEE, so bytes the engine never wrote stay visible.
DecodeResult decode_memory(const Bytes& block, std::uint32_t capacity, bool reporterrors) {
    CCompress engine;
    engine.reporterrors = reporterrors ? 1 : 0;
    DecodeResult r;
    r.output.assign(capacity, 0xEE);
    r.result = ccm_decompressmemory(engine, block.data(), r.output.data(), 0, std::int32_t(block.size()), 0,
                                    capacity);
    return r;
}

// 13 symbols of four bits and 6 of five fill the code space exactly: 13/16 + 6/32 = 1.
Lh5Code Lh5Writer::full_code_length_code() {
    std::vector<int> lengths(19, 4);
    for (int s = 13; s < 19; ++s) {
        lengths[std::size_t(s)] = 5;
    }
    return Lh5Code::of(lengths);
}

// An empty lengths list stands for a one-symbol code, sent as a count of 0 and then the symbol,
// each in nbit bits. Otherwise trailing zeros are dropped and the count is sent, then each length.
// After the length at index special-1, a two-bit zero_run skips that many lengths. A special of -1
// never matches.
void Lh5Writer::put_small_lengths(const Lh5Code& code, int nbit, int special, int zero_run) {
    if (code.lengths.empty()) {
        bits.put(0, nbit);
        bits.put(std::uint32_t(code.single), nbit);
        return;
    }
    int n = int(code.lengths.size());
    while (n > 0 && code.lengths[std::size_t(n - 1)] == 0) {
        --n;
    }
    bits.put(std::uint32_t(n), nbit);
    for (int i = 0; i < n;) {
        bits.put_small_length(code.lengths[std::size_t(i)]);
        ++i;
        if (i == special) {
            bits.put(std::uint32_t(zero_run), 2);
            i += zero_run;
        }
    }
}

// Each nonzero length L goes out as code-length symbol L+2. Zero runs use symbol 2 plus nine bits
// for 20 to 531 zeros, symbol 1 plus four bits for 3 to 18, or symbol 0 for one zero. Each run
// symbol is used only if the code-length code gives it a length.
void Lh5Writer::put_literal_lengths(const Lh5Code& literal) {
    if (literal.lengths.empty()) {
        bits.put(0, 9);
        bits.put(std::uint32_t(literal.single), 9);
        return;
    }
    int n = int(literal.lengths.size());
    while (n > 0 && literal.lengths[std::size_t(n - 1)] == 0) {
        --n;
    }
    bits.put(std::uint32_t(n), 9);
    if (codelengths_.lengths.empty()) {
        return;  // every length is the code-length code's one symbol, sent in no bits
    }
    for (int i = 0; i < n;) {
        const int len = literal.lengths[std::size_t(i)];
        if (len != 0) {
            bits.put_code(codelengths_.lengths, len + 2);
            ++i;
            continue;
        }
        int run = 0;
        while (i + run < n && literal.lengths[std::size_t(i + run)] == 0) {
            ++run;
        }
        const auto has = [&](int symbol) { return codelengths_.lengths[std::size_t(symbol)] != 0; };
        if (run >= 20 && has(2)) {
            run = std::min(run, 531);
            bits.put_code(codelengths_.lengths, 2);
            bits.put(std::uint32_t(run - 20), 9);
        } else if (run >= 3 && has(1)) {
            run = std::min(run, 18);
            bits.put_code(codelengths_.lengths, 1);
            bits.put(std::uint32_t(run - 3), 4);
        } else {
            run = 1;
            bits.put_code(codelengths_.lengths, 0);
        }
        i += run;
    }
}

// Keeps the three codes for later literal and match calls. It then writes the 16-bit count and the
// code-length, literal and distance tables, in that order.
void Lh5Writer::block(std::uint16_t count, const Lh5Code& codelengths, const Lh5Code& literal,
                      const Lh5Code& distance, int zero_run) {
    codelengths_ = codelengths;
    literal_ = literal;
    distance_ = distance;
    bits.put(count, 16);
    put_small_lengths(codelengths, 5, 3, zero_run);
    put_literal_lengths(literal);
    put_small_lengths(distance, 4, -1, 0);
}

void Lh5Writer::literal(int byte) {
    if (!literal_.lengths.empty()) {
        bits.put_code(literal_.lengths, byte);
    }
}

// The distance symbol is the bit width of distancevalue. Above width 1, the bits below the top one
// follow. For example, 5 (binary 101) is symbol 3, then 01 in two bits.
void Lh5Writer::match(int length, int distancevalue) {
    if (!literal_.lengths.empty()) {
        bits.put_code(literal_.lengths, length + lh5::length_code_offset);
    }
    int symbol = 0;
    while ((distancevalue >> symbol) != 0) {
        ++symbol;
    }
    if (!distance_.lengths.empty()) {
        bits.put_code(distance_.lengths, symbol);
    }
    if (symbol > 1) {
        bits.put(std::uint32_t(distancevalue - (1 << (symbol - 1))), symbol - 1);
    }
}

// With all 256 literals at length 8, byte b's canonical code is b itself. The stream after the
// tables is therefore the data, byte for byte.
Bytes literal_payload(const Bytes& data) {
    Lh5Writer w;
    w.block(std::uint16_t(data.size()), Lh5Writer::full_code_length_code(), Lh5Code::of(std::vector<int>(256, 8)),
            Lh5Code::only(0));
    for (auto b : data) {
        w.literal(b);
    }
    return w.bits.bytes();
}
