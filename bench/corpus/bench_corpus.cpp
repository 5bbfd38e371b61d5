/*
 * Builds a deterministic benchmark corpus from one seeded generator. make_bench_corpus draws a
 * length and a kind for each segment, and the chosen generator appends exactly that many bytes to
 * the shared output, trimming any overshoot. The Random object is threaded through every call, so
 * the Vocabulary must be built first and the draws must be taken in the same order each time. Then
 * the same size gives the same bytes. No segment depends on the total size, so a shorter corpus is
 * a prefix of a longer one.
 */
#include "bench_corpus.h"

#include <algorithm>
#include <array>
#include <string>

// Integer arithmetic only, and a generator of our own, so that the corpus
// does not depend on the standard library's distributions or on libm.
namespace {

using Bytes = std::vector<std::uint8_t>;

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    // Advances the state by a fixed step and mixes the result with xor-shifts and multiplies. The
    // state is only ever advanced, so the sequence depends on nothing but the seed.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    std::uint32_t below(std::uint32_t n) { return std::uint32_t(next() % n); }
    // Inclusive at both ends: between(4, 18) is 4 + below(15), which gives 4 to 18.
    std::uint32_t between(std::uint32_t lo, std::uint32_t hi) { return lo + below(hi - lo + 1); }
    // Small values far more often than large ones: 0 .. n-1.
    std::uint32_t skewed(std::uint32_t n) {
        // The scaled product of two uniform draws stays below n, since (n-1)*(n-1)/n < n, and it
        // leans low. For n = 4, a = 3 and b = 2 give 6 / 4 = 1.
        const std::uint32_t a = below(n);
        const std::uint32_t b = below(n);
        return std::uint32_t(std::uint64_t(a) * b / n);
    }

private:
    std::uint64_t state_;
};

// Appends v least significant byte first.
void put_le32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// Words ranked by frequency; rank k is drawn with weight 1/(k+1).
class Vocabulary {
public:
    // The 27 common words take ranks 0 to 26 and so get the heaviest weights. The rest, up to 4000
    // words, are one to four random syllables, and duplicates are allowed.
    explicit Vocabulary(Random& r) {
        static const char* const common[] = {"the", "of", "and", "to", "a", "in", "is", "that", "for", "it",
                                             "as", "with", "on", "be", "by", "this", "are", "from", "or", "at",
                                             "setup", "disk", "file", "drive", "boot", "manager", "system"};
        static const char* const syllables[] = {"ta", "ke", "ro", "min", "sel", "at", "or", "en", "di", "con",
                                                "pre", "ver", "ing", "tion", "al", "ly", "er", "ment", "com",
                                                "par", "ti", "cu", "lar", "ex", "ple", "so", "lu", "na", "re",
                                                "de", "us", "ab", "im", "ol", "ga", "vi"};
        for (const char* w : common) words_.emplace_back(w);
        while (words_.size() < 4000) {
            std::string w;
            const int n = 1 + int(r.skewed(4));
            for (int i = 0; i < n; ++i) w += syllables[r.below(sizeof syllables / sizeof *syllables)];
            words_.push_back(w);
        }
        std::uint64_t total = 0;
        for (std::size_t k = 0; k < words_.size(); ++k) {
            // The weight of rank k is 1000000/(k+1), truncated. Ranks 0 and 1 add 1000000 and
            // 500000, so the first two running totals are 1000000 and 1500000.
            total += 1000000 / (k + 1);
            cumulative_.push_back(total);
        }
    }
    const std::string& pick(Random& r) const {
        // A draw below the grand total picks the first rank whose running total exceeds it. For
        // example, x = 1200000 passes 1000000 but not 1500000, so it gives rank 1.
        const std::uint64_t x = r.next() % cumulative_.back();
        const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), x);
        return words_[std::size_t(it - cumulative_.begin())];
    }

private:
    std::vector<std::string> words_;
    std::vector<std::uint64_t> cumulative_;
};

// Writes sentences of 4 to 18 words. The first word is capitalised, which works because every
// vocabulary word starts lowercase. The last word ends in a full stop or, one time in eight, a
// question mark. About one sentence in six ends a paragraph with a blank line.
void text(Random& r, const Vocabulary& v, std::size_t size, Bytes& out) {
    const std::size_t end = out.size() + size;
    std::size_t column = 0;
    while (out.size() < end) {
        const int words = int(r.between(4, 18));
        for (int i = 0; i < words; ++i) {
            std::string w = v.pick(r);
            if (i == 0) w[0] = char(w[0] - 'a' + 'A');
            if (i + 1 == words) w += r.below(8) == 0 ? "?" : ".";
            else if (r.below(9) == 0) w += ",";
            // A word that would pass column 72 together with its space starts a new line instead
            // of taking the space. The first word on a line gets no space.
            if (column + w.size() + 1 > 72) {
                out.push_back('\n');
                column = 0;
            } else if (column > 0) {
                out.push_back(' ');
                ++column;
            }
            out.insert(out.end(), w.begin(), w.end());
            column += w.size();
        }
        if (r.below(6) == 0) {
            out.insert(out.end(), {'\n', '\n'});
            column = 0;
        }
    }
    // Cuts off the overshoot of the last sentence, so exactly size bytes are added.
    out.resize(end);
}

// Copies at most width characters of s and pads with spaces up to width, so longer names are cut
// and every field has a fixed size.
void padded(Bytes& out, const char* s, std::size_t width) {
    std::size_t n = 0;
    for (; s[n] != 0 && n < width; ++n) out.push_back(std::uint8_t(s[n]));
    for (; n < width; ++n) out.push_back(' ');
}

// 128-byte records: id, time, names, city, an amount in text, flags, zeros
// and a checksum.
void records(Random& r, std::size_t size, Bytes& out) {
    static const char* const surnames[] = {"Abbott", "Baker", "Castillo", "Dubois", "Eriksen", "Fischer",
                                           "Garcia", "Haddad", "Ivanova", "Jansen", "Kowalski", "Larsen",
                                           "Moreau", "Nakamura", "Okafor", "Petrov", "Quinn", "Rossi",
                                           "Schmidt", "Tanaka", "Urban", "Vasquez", "Weber", "Xu", "Young",
                                           "Zimmermann"};
    static const char* const given[] = {"Anna", "Ben", "Chloe", "David", "Elif", "Farid", "Greta", "Hugo",
                                        "Ines", "Jonas", "Kira", "Luca", "Mia", "Noah", "Olga", "Paul"};
    static const char* const cities[] = {"Amsterdam", "Berlin", "Cairo", "Dublin", "Edinburgh", "Florence",
                                         "Geneva", "Helsinki", "Istanbul", "Jakarta", "Kyoto", "Lisbon"};
    const std::size_t end = out.size() + size;
    // Ids run consecutively from a random start, and each record's time grows by skewed(3600) over
    // the previous one.
    std::uint32_t id = r.below(100000);
    std::uint32_t time = 600000000 + r.below(100000000);
    while (out.size() < end) {
        const std::size_t start = out.size();
        // Layout: id and time take 4 bytes each, surname 24, given name 16, city 16, amount 12 and
        // flags 4, for 80 bytes. Zeros follow up to 126, then a two-byte checksum completes the
        // 128.
        put_le32(out, id++);
        put_le32(out, time += r.skewed(3600));
        padded(out, surnames[r.skewed(26)], 24);
        padded(out, given[r.below(16)], 16);
        padded(out, cities[r.skewed(12)], 16);
        const std::uint32_t cents = r.skewed(1000000);
        // The amount is written as whole units, a dot and two digits: cents = 123456 gives
        // "1234.56", and 5 gives "0.05".
        const std::string amount = std::to_string(cents / 100) + "." + char('0' + cents / 10 % 10) +
                                   char('0' + cents % 10);
        // Right-aligns the amount in 12 characters, so "1234.56" gets five leading spaces.
        padded(out, (std::string(12 - std::min<std::size_t>(12, amount.size()), ' ') + amount).c_str(), 12);
        put_le32(out, r.skewed(8));
        out.resize(start + 126, 0);
        std::uint32_t sum = 0;
        // The checksum is the byte sum of the first 126 bytes. Its low 16 bits are stored low byte
        // first.
        for (std::size_t i = start; i < start + 126; ++i) sum += out[i];
        out.push_back(std::uint8_t(sum));
        out.push_back(std::uint8_t(sum >> 8));
    }
    out.resize(end);
}

// Functions of x86-64-like instructions: prologue, a body of common forms
// with small displacements and calls among a few dozen functions, epilogue
// and padding to 16 bytes.
void code(Random& r, std::size_t size, Bytes& out) {
    const std::size_t end = out.size() + size;
    const std::size_t base = out.size();
    // Call targets are 48 offsets from the segment's start, anywhere in 0..size, shared by every
    // call in the segment.
    std::array<std::uint32_t, 48> functions{};
    for (auto& f : functions) f = r.below(std::uint32_t(size) + 1);
    while (out.size() < end) {
        out.insert(out.end(), {0x55, 0x48, 0x89, 0xE5});
        if (r.below(2) == 0) out.insert(out.end(), {0x48, 0x83, 0xEC, std::uint8_t(16 * r.between(1, 6))});
        const int count = int(r.between(5, 60));
        for (int i = 0; i < count; ++i) {
            const std::uint8_t reg = std::uint8_t(r.skewed(8));
            // A byte from 0xF8 down to 0xC0 in steps of 8, which is -8 to -64 as a signed
            // displacement.
            const std::uint8_t disp = std::uint8_t(0x100 - 8 * r.between(1, 8));
            // skewed(10) makes the low cases the most frequent and the default case the rarest.
            switch (r.skewed(10)) {
                case 0: out.insert(out.end(), {0x48, 0x8B, std::uint8_t(0x45 | reg << 3), disp}); break;
                case 1: out.insert(out.end(), {0x48, 0x89, std::uint8_t(0x45 | reg << 3), disp}); break;
                case 2: {
                    out.push_back(0xE8);
                    // The displacement is relative to the end of its own four bytes, measured from
                    // the segment's start like the targets. For example, here = 100 and target 40
                    // give 40 - 100, which wraps to 0xFFFFFFC4.
                    const std::uint32_t here = std::uint32_t(out.size() - base + 4);
                    put_le32(out, functions[r.skewed(48)] - here);
                    break;
                }
                case 3: out.insert(out.end(), {0x48, 0x85, 0xC0}); break;
                case 4:
                    // The first byte is one of 0x74, 0x75, 0x7E or 0x7F, followed by a forward
                    // offset of 2 to 40.
                    out.insert(out.end(), {std::uint8_t(0x74 + r.below(2) + 10 * r.below(2)),
                                           std::uint8_t(r.between(2, 40))});
                    break;
                case 5: out.insert(out.end(), {0x48, 0x83, std::uint8_t(0xF8 + reg), std::uint8_t(r.skewed(16))}); break;
                case 6: out.insert(out.end(), {0x31, 0xC0}); break;
                case 7:
                    out.push_back(std::uint8_t(0xB8 + reg));
                    put_le32(out, r.skewed(256));
                    break;
                case 8: {
                    out.insert(out.end(), {0x48, 0x8D, 0x05});
                    put_le32(out, std::uint32_t(0x2000 + r.skewed(0x4000)));
                    break;
                }
                default: out.insert(out.end(), {0x0F, 0xB6, std::uint8_t(0x45 | reg << 3), disp}); break;
            }
        }
        // After the epilogue, filler bytes pad each function to a multiple of 16 bytes counted
        // from the segment's start, not from the start of the corpus.
        out.insert(out.end(), {0xC9, 0xC3});
        while ((out.size() - base) % 16 != 0) out.push_back(0xCC);
    }
    out.resize(end);
}

// Long runs of a fill byte with short pieces of text between them.
void runs(Random& r, std::size_t size, Bytes& out) {
    // 0x00 is listed three times out of seven, so zero runs are the most common.
    static const std::uint8_t fills[] = {0x00, 0x00, 0x00, 0xFF, 0x20, 0xF6, 0xE5};
    const std::size_t end = out.size() + size;
    while (out.size() < end) {
        // A run of 64 to 8255 bytes of one fill byte, followed by 0 to 63 uppercase letters.
        out.insert(out.end(), 64 + r.skewed(8192), fills[r.below(sizeof fills)]);
        const std::uint32_t n = r.below(64);
        for (std::uint32_t i = 0; i < n; ++i) out.push_back(std::uint8_t('A' + r.below(26)));
    }
    out.resize(end);
}

void noise(Random& r, std::size_t size, Bytes& out) {
    // Keeps the top byte of each draw.
    for (std::size_t i = 0; i < size; ++i) out.push_back(std::uint8_t(r.next() >> 56));
}

}  // namespace

std::vector<std::uint8_t> make_bench_corpus(std::size_t size) {
    // A fixed seed, so the output depends only on size.
    Random r(20260101);
    const Vocabulary vocabulary(r);
    Bytes out;
    // Each generator stops at its own segment's end, so the output never passes size - 1 + 256
    // KiB, and this reservation avoids reallocating.
    out.reserve(size + (256u << 10));
    while (out.size() < size) {
        const std::size_t segment = r.between(16u << 10, 256u << 10);
        // Of eight equal cases, text takes three and code two, while records, runs and noise take
        // one each.
        switch (r.below(8)) {
            case 0:
            case 1:
            case 2: text(r, vocabulary, segment, out); break;
            case 3: records(r, segment, out); break;
            case 4:
            case 5: code(r, segment, out); break;
            case 6: runs(r, segment, out); break;
            default: noise(r, segment, out); break;
        }
    }
    // Trims the last segment so the result is exactly size bytes.
    out.resize(size);
    return out;
}
