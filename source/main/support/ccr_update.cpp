#include "ccr.h"
#include "ccr_table.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define CCR_HAVE_CLMUL 1
#include <immintrin.h>
#endif

namespace {

std::uint32_t load_le32(const unsigned char* p) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

// Table-driven: sixteen bytes per step. The register is folded into the first
// four bytes, and every byte is advanced past the bytes that follow it.
std::uint32_t update_tables(std::uint32_t crc, const unsigned char* p, std::size_t count) {
    const auto& t = ccr_detail::tables;
    static_assert(ccr_detail::slice == 16);
    while (count >= 16) {
        const std::uint32_t w0 = load_le32(p) ^ crc;
        const std::uint32_t w1 = load_le32(p + 4);
        const std::uint32_t w2 = load_le32(p + 8);
        const std::uint32_t w3 = load_le32(p + 12);
        crc = t[15][w0 & 0xFF] ^ t[14][(w0 >> 8) & 0xFF] ^ t[13][(w0 >> 16) & 0xFF] ^ t[12][w0 >> 24] ^
              t[11][w1 & 0xFF] ^ t[10][(w1 >> 8) & 0xFF] ^ t[9][(w1 >> 16) & 0xFF] ^ t[8][w1 >> 24] ^
              t[7][w2 & 0xFF] ^ t[6][(w2 >> 8) & 0xFF] ^ t[5][(w2 >> 16) & 0xFF] ^ t[4][w2 >> 24] ^
              t[3][w3 & 0xFF] ^ t[2][(w3 >> 8) & 0xFF] ^ t[1][(w3 >> 16) & 0xFF] ^ t[0][w3 >> 24];
        p += 16;
        count -= 16;
    }
    while (count-- > 0) {
        crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    }
    return crc;
}

#ifdef CCR_HAVE_CLMUL
// Carry-less multiplication folding for processors that have it: four 128-bit
// lanes are folded forward 64 bytes at a time, then into one lane, then reduced
// to 32 bits by a Barrett reduction. The constants are powers of x modulo the
// bit-reflected polynomial (x^(4*128+32), x^(4*128-32), x^(128+32), x^(128-32),
// x^64) and the reduction pair (P, floor(x^64 / P)).
#define CCR_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

CCR_CLMUL_TARGET inline __m128i load(const unsigned char* q) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

// lane * x^n folded onto the next 128 bits; k holds the two powers.
CCR_CLMUL_TARGET inline __m128i fold(__m128i lane, __m128i k, __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

// Takes a multiple of 16 bytes, at least 64; returns the register.
CCR_CLMUL_TARGET std::uint32_t update_clmul(std::uint32_t crc,
                                                                     const unsigned char* p,
                                                                     std::size_t count) {
    const __m128i fold_by_4 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i fold_by_1 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    const __m128i fold_64 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x1F7011641, 0x1DB710641);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(p + 16);
    __m128i x3 = load(p + 32);
    __m128i x4 = load(p + 48);
    p += 64;
    count -= 64;
    while (count >= 64) {
        x1 = fold(x1, fold_by_4, load(p));
        x2 = fold(x2, fold_by_4, load(p + 16));
        x3 = fold(x3, fold_by_4, load(p + 32));
        x4 = fold(x4, fold_by_4, load(p + 48));
        p += 64;
        count -= 64;
    }
    x1 = fold(x1, fold_by_1, x2);
    x1 = fold(x1, fold_by_1, x3);
    x1 = fold(x1, fold_by_1, x4);
    while (count >= 16) {
        x1 = fold(x1, fold_by_1, load(p));
        p += 16;
        count -= 16;
    }
    // 128 bits to 64.
    x2 = _mm_clmulepi64_si128(x1, fold_by_1, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    // 64 bits to 32.
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), fold_64, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    // Barrett reduction to the 32-bit register.
    x2 = x1;
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), barrett, 0x10);
    x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), barrett, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

bool clmul_available() {
    static const bool available = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return available;
}
#endif

}  // namespace

bool ccr_update(const void* data, std::uint32_t count, std::uint32_t& accumulator) {
    if (!ccr_detail::table_ready) {
        ccr_maketable();
    }
    if (count == 0) {
        return false;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t crc = accumulator;
    std::size_t left = count;
#ifdef CCR_HAVE_CLMUL
    if (left >= 64 && clmul_available()) {
        const std::size_t whole = left & ~static_cast<std::size_t>(15);
        crc = update_clmul(crc, p, whole);
        p += whole;
        left -= whole;
    }
#endif
    accumulator = update_tables(crc, p, left);
    return true;
}
