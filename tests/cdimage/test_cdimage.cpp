// The CD image's head, read back field by field as ECMA-119 and El Torito
// place them, and the refusals of descriptions the format cannot hold.
#include "cdimage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
// The logical block size; the offsets and sector numbers below are in units of it.
constexpr std::size_t sector = 2048;
// A 1.44 MB diskette image: 720 sectors of 2048 bytes.
constexpr std::uint32_t diskette = 1474560;
// 2026-12-13 12:34:56 UTC
constexpr std::int64_t build_time = 1797165296;

// Five files, listed neither in 8.3 nor in Joliet order, of sizes 100, 2048, 2049, 0 and 1, at and
// around sector edges.
CdImageVolume sample_volume() {
    CdImageVolume volume;
    volume.volume_identifier = "QUILLON_SETUP";
    // Mixed case: the primary descriptor holds it in upper case, the Joliet descriptor as given.
    volume.application_identifier = "Quillon 1.01k";
    volume.time = build_time;
    volume.boot_image_size = diskette;
    // Deliberately out of order: the directories sort them.
    volume.files = {
        {"README.TXT", "README.TXT", 100},
        {"GETSTART.HTM", "Quillon Getting Started Manual.htm", 2048},
        {"ADVANCED.PDF", "Quillon Advanced Manual.pdf", 2049},
        {"EMPTY", "empty", 0},
        {"ADVANCED.HTM", "Quillon Advanced Manual.htm", 1},
    };
    return volume;
}

std::uint16_t le16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
std::uint32_t le32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(le16(b, at)) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16;
}
std::uint16_t be16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }
std::uint32_t be32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(be16(b, at)) << 16 | be16(b, at + 2);
}
// A both-endian field: both halves must agree.
std::uint32_t both32(const Bytes& b, std::size_t at) {
    EXPECT_EQ(le32(b, at), be32(b, at + 4)) << "at " << at;
    return le32(b, at);
}
std::uint16_t both16(const Bytes& b, std::size_t at) {
    EXPECT_EQ(le16(b, at), be16(b, at + 2)) << "at " << at;
    return le16(b, at);
}
std::string text(const Bytes& b, std::size_t at, std::size_t size) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + size));
}
// size counts bytes, two per big-endian character; any character above ASCII becomes '?', and an
// odd last byte is skipped.
std::string ucs2(const Bytes& b, std::size_t at, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const std::uint16_t c = be16(b, at + i);
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}
// Callers pass a size no smaller than the string's length.
std::string padded(const std::string& s, std::size_t size) { return s + std::string(size - s.size(), ' '); }

struct Record {
    // Identifier bytes 0 and 1 become "." and "..".
    std::string identifier;  // as stored: "." and ".." for 0 and 1
    std::uint32_t extent;
    std::uint32_t length;
    std::uint8_t flags;
    Bytes date;
};

// The directory records of one sector, as a reader walks them.
std::vector<Record> records(const Bytes& head, std::uint32_t number, bool joliet) {
    std::vector<Record> out;
    std::size_t at = number * sector;
    while (at < (number + 1) * sector && head[at] != 0) {
        const std::size_t length = head[at];
        EXPECT_EQ(length % 2, 0u);
        const std::size_t id_length = head[at + 32];
        // A padding byte follows an even-length identifier so records stay even: "README.TXT;1"
        // has 12 bytes, so 33 + 12 + 1 = 46.
        EXPECT_EQ(length, 33 + id_length + (id_length % 2 == 0 ? 1 : 0));
        Record r;
        if (id_length == 1 && head[at + 33] <= 1) {
            r.identifier = head[at + 33] == 0 ? "." : "..";
        } else {
            r.identifier = joliet ? ucs2(head, at + 33, id_length) : text(head, at + 33, id_length);
        }
        r.extent = both32(head, at + 2);
        r.length = both32(head, at + 10);
        r.flags = head[at + 25];
        r.date.assign(head.begin() + static_cast<std::ptrdiff_t>(at + 18), head.begin() + static_cast<std::ptrdiff_t>(at + 25));
        EXPECT_EQ(both16(head, at + 28), 1);
        out.push_back(r);
        at += length;
    }
    return out;
}

// cdi_place must succeed before cdi_writehead runs. The head's 27 sectors: 0-15 system area, 16
// primary, 17 boot record, 18 Joliet, 19 terminator, 20 boot catalog, 21-24 path tables, 25 and 26
// the two roots.
class CdImageHead : public ::testing::Test {
protected:
    void SetUp() override {
        volume = sample_volume();
        std::string why;
        ASSERT_TRUE(cdi_place(volume, placement, why)) << why;
        head = cdi_writehead(volume, placement);
        ASSERT_EQ(head.size(), 27 * sector);
    }
    CdImageVolume volume;
    CdImagePlacement placement;
    Bytes head;
};

TEST_F(CdImageHead, FilesFollowTheDisketteEachFromASectorStart) {
    // El Torito media type 2 is the 1.44 MB diskette.
    EXPECT_EQ(placement.media_type, 2);
    // The diskette fills sectors 27 to 746.
    EXPECT_EQ(placement.file_sectors, (std::vector<std::uint32_t>{747, 748, 749, 751, 751}));
    EXPECT_EQ(placement.total_sectors, 752u);
    // The bytes up to the next sector edge: 1 needs 2047, an exact multiple needs none.
    EXPECT_EQ(cdi_padding(0), 0u);
    EXPECT_EQ(cdi_padding(1), 2047u);
    EXPECT_EQ(cdi_padding(2048), 0u);
    EXPECT_EQ(cdi_padding(2049), 2047u);
}

TEST_F(CdImageHead, SystemAreaIsZeroAndDescriptorsFollowInOrder) {
    for (std::size_t i = 0; i < 16 * sector; ++i) {
        ASSERT_EQ(head[i], 0) << "at " << i;
    }
    // Primary (1), boot record (0), supplementary (2), terminator (255), each with the "CD001"
    // mark and version 1.
    const std::uint8_t types[] = {1, 0, 2, 255};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t at = (16 + i) * sector;
        EXPECT_EQ(head[at], types[i]);
        EXPECT_EQ(text(head, at + 1, 5), "CD001");
        EXPECT_EQ(head[at + 6], 1);
    }
}

TEST_F(CdImageHead, PrimaryAndJolietDescriptorsDescribeTheSameVolume) {
    for (const bool joliet : {false, true}) {
        SCOPED_TRACE(joliet ? "Joliet" : "primary");
        const std::size_t at = (joliet ? 18 : 16) * sector;
        if (joliet) {
            // The UCS-2 level 3 escape that marks the supplementary descriptor as Joliet.
            EXPECT_EQ(text(head, at + 88, 3), "%/E");
            // The 32-byte field holds 16 UCS-2 characters; the 128-byte field at 574 holds 64.
            EXPECT_EQ(ucs2(head, at + 40, 32), padded("QUILLON_SETUP", 16));
            EXPECT_EQ(ucs2(head, at + 574, 128), padded("Quillon 1.01k", 64));
        } else {
            EXPECT_EQ(text(head, at + 40, 32), padded("QUILLON_SETUP", 32));
            EXPECT_EQ(text(head, at + 574, 128), padded("QUILLON 1.01K", 128));
            // The system identifier, checked blank only in the primary descriptor.
            EXPECT_EQ(text(head, at + 8, 32), std::string(32, ' '));
        }
        // Volume space size, the 752 sectors of the placement; then set size, sequence number and
        // block size.
        EXPECT_EQ(both32(head, at + 80), 752u);
        EXPECT_EQ(both16(head, at + 120), 1);
        EXPECT_EQ(both16(head, at + 124), 1);
        EXPECT_EQ(both16(head, at + 128), 2048);
        // One path table entry: 8 fixed bytes, a 1-byte identifier and a padding byte make 10.
        EXPECT_EQ(both32(head, at + 132), 10u);
        const std::uint32_t l_table = le32(head, at + 140);
        const std::uint32_t m_table = be32(head, at + 148);
        const std::uint32_t root = joliet ? 26 : 25;
        EXPECT_EQ(l_table, joliet ? 23u : 21u);
        EXPECT_EQ(m_table, joliet ? 24u : 22u);
        // The path tables: the root alone, its own parent.
        EXPECT_EQ(head[l_table * sector], 1);
        EXPECT_EQ(le32(head, l_table * sector + 2), root);
        EXPECT_EQ(le16(head, l_table * sector + 6), 1);
        EXPECT_EQ(head[m_table * sector], 1);
        EXPECT_EQ(be32(head, m_table * sector + 2), root);
        EXPECT_EQ(be16(head, m_table * sector + 6), 1);
        // The root's record in the descriptor.
        EXPECT_EQ(head[at + 156], 34);
        EXPECT_EQ(both32(head, at + 156 + 2), root);
        EXPECT_EQ(both32(head, at + 156 + 10), 2048u);
        EXPECT_EQ(head[at + 156 + 25], 0x02);
        // Creation and modification: the build time in UTC; expiration and
        // effective: unspecified.
        EXPECT_EQ(text(head, at + 813, 16), "2026121312345600");
        EXPECT_EQ(head[at + 829], 0);
        EXPECT_EQ(text(head, at + 830, 16), "2026121312345600");
        EXPECT_EQ(text(head, at + 847, 16), std::string(16, '0'));
        EXPECT_EQ(text(head, at + 864, 16), std::string(16, '0'));
        // File structure version.
        EXPECT_EQ(head[at + 881], 1);
    }
}

TEST_F(CdImageHead, BootCatalogEmulatesA144MBDisketteFromSector27) {
    const std::size_t record = 17 * sector;
    // The boot system identifier, padded with zero bytes to 32; offset 71 holds the catalog's
    // sector.
    EXPECT_EQ(text(head, record + 7, 32), std::string("EL TORITO SPECIFICATION") + std::string(9, '\0'));
    EXPECT_EQ(le32(head, record + 71), 20u);

    const std::size_t catalog = 20 * sector;
    EXPECT_EQ(head[catalog], 0x01);      // validation entry
    EXPECT_EQ(head[catalog + 1], 0x00);  // 80x86
    // The validation entry's sixteen little-endian words must sum to zero modulo 65536.
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 32; i += 2) {
        sum = static_cast<std::uint16_t>(sum + le16(head, catalog + i));
    }
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(head[catalog + 30], 0x55);
    EXPECT_EQ(head[catalog + 31], 0xAA);
    const std::size_t entry = catalog + 32;
    EXPECT_EQ(head[entry], 0x88);          // bootable
    EXPECT_EQ(head[entry + 1], 2);         // 1.44 MB diskette
    EXPECT_EQ(le16(head, entry + 2), 0);   // the BIOS's usual load segment
    EXPECT_EQ(head[entry + 4], 0);
    // One 512-byte virtual sector to load, taken from sector 27, where the diskette starts.
    EXPECT_EQ(le16(head, entry + 6), 1);
    EXPECT_EQ(le32(head, entry + 8), 27u);
    for (std::size_t i = entry + 12; i < catalog + sector; ++i) {
        ASSERT_EQ(head[i], 0) << "no further entry, at " << i;
    }
}

TEST_F(CdImageHead, BothRootsListTheFilesInIdentifierOrder) {
    // A record date: years since 1900 first, the UTC offset last.
    const Bytes date = {126, 12, 13, 12, 34, 56, 0};
    // Each pair is an identifier and an index into volume.files; "EMPTY" gains "." and ";1" in the
    // primary tree.
    const std::vector<std::pair<std::string, std::size_t>> primary_order = {
        {"ADVANCED.HTM;1", 4}, {"ADVANCED.PDF;1", 2}, {"EMPTY.;1", 3}, {"GETSTART.HTM;1", 1}, {"README.TXT;1", 0}};
    const std::vector<std::pair<std::string, std::size_t>> joliet_order = {
        {"Quillon Advanced Manual.htm", 4}, {"Quillon Advanced Manual.pdf", 2},
        {"Quillon Getting Started Manual.htm", 1}, {"README.TXT", 0}, {"empty", 3}};
    for (const bool joliet : {false, true}) {
        SCOPED_TRACE(joliet ? "Joliet" : "primary");
        const std::uint32_t root = joliet ? 26 : 25;
        const std::vector<Record> list = records(head, root, joliet);
        const auto& order = joliet ? joliet_order : primary_order;
        // Both roots also begin with the entries for "." and "..".
        ASSERT_EQ(list.size(), 2 + order.size());
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(list[i].identifier, i == 0 ? "." : "..");
            // In the root, both "." and ".." point at the root itself.
            EXPECT_EQ(list[i].extent, root);
            EXPECT_EQ(list[i].flags, 0x02);
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            const Record& r = list[2 + i];
            EXPECT_EQ(r.identifier, order[i].first);
            EXPECT_EQ(r.extent, placement.file_sectors[order[i].second]);
            EXPECT_EQ(r.length, volume.files[order[i].second].size);
            EXPECT_EQ(r.flags, 0);
            EXPECT_EQ(r.date, date);
        }
    }
}

TEST(CdImage, SameDescriptionSameBytesAndTheTimeShows) {
    CdImageVolume a = sample_volume();
    CdImagePlacement placement;
    std::string why;
    ASSERT_TRUE(cdi_place(a, placement, why));
    // The placement of a serves the second description too, since the two are the same.
    EXPECT_EQ(cdi_writehead(a, placement), cdi_writehead(sample_volume(), placement));
    CdImageVolume b = sample_volume();
    b.time += 1;
    // Only the time changed, and the bytes differ.
    EXPECT_NE(cdi_writehead(a, placement), cdi_writehead(b, placement));
}

TEST(CdImage, DatesInUtc) {
    const struct {
        std::int64_t time;
        CdiDate date;
    } cases[] = {
        {0, {1970, 1, 1, 0, 0, 0}},
        {951782400, {2000, 2, 29, 0, 0, 0}},      // a leap day of a century's leap year
        {4107542399, {2100, 2, 28, 23, 59, 59}},  // 2100 has no leap day
        {4107542400, {2100, 3, 1, 0, 0, 0}},
        {build_time, {2026, 12, 13, 12, 34, 56}},
        {5869584000, {2156, 1, 1, 0, 0, 0} /* refused below */},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        CdiDate d;
        // A record date holds years since 1900 in one byte, so 255 is the most it can take; past
        // that cdi_date returns false.
        if (c.date.year > 2155) {
            EXPECT_FALSE(cdi_date(c.time, d));
            continue;
        }
        ASSERT_TRUE(cdi_date(c.time, d));
        EXPECT_EQ(d.year, c.date.year);
        EXPECT_EQ(d.month, c.date.month);
        EXPECT_EQ(d.day, c.date.day);
        EXPECT_EQ(d.hour, c.date.hour);
        EXPECT_EQ(d.minute, c.date.minute);
        EXPECT_EQ(d.second, c.date.second);
    }
    CdiDate d;
    // Times before the epoch are refused.
    EXPECT_FALSE(cdi_date(-1, d));
    EXPECT_TRUE(cdi_date(5869583999, d));  // 2155-12-31 23:59:59, the last
    EXPECT_EQ(d.year, 2155);
}

TEST(CdImage, IdentifierOrderComparesNamesThenExtensions) {
    // "A" sorts before "A_" because the shorter name is padded with spaces (0x20 < '_').
    EXPECT_LT(cdi_compareidentifiers("A.TXT", "A_.TXT"), 0);
    EXPECT_LT(cdi_compareidentifiers("AB.Z", "ABC.A"), 0);  // the name decides before the extension
    // A shorter extension is padded with spaces too, so "B" comes before "BA".
    EXPECT_LT(cdi_compareidentifiers("A.B", "A.BA"), 0);
    EXPECT_EQ(cdi_compareidentifiers("SAME.X", "SAME.X"), 0);
    // The name decides first: "B" follows "A" whatever the extensions.
    EXPECT_GT(cdi_compareidentifiers("B", "A.ZZZ"), 0);
}

// Each case changes one thing in the sample; cdi_place must refuse it and give a reason.
TEST(CdImage, DescriptionsTheFormatCannotHoldAreRefused) {
    const struct {
        const char* what;
        void (*change)(CdImageVolume&);
    } cases[] = {
        {"lower-case 8.3 name", [](CdImageVolume& v) { v.files[0].iso_name = "readme.txt"; }},
        {"name of nine", [](CdImageVolume& v) { v.files[0].iso_name = "READMEXYZ.TXT"; }},
        {"extension of four", [](CdImageVolume& v) { v.files[0].iso_name = "README.TEXT"; }},
        {"two dots", [](CdImageVolume& v) { v.files[0].iso_name = "A.B.C"; }},
        {"no name", [](CdImageVolume& v) { v.files[0].iso_name = ".TXT"; }},
        {"Joliet name with a colon", [](CdImageVolume& v) { v.files[0].joliet_name = "a:b"; }},
        {"Joliet name with a semicolon", [](CdImageVolume& v) { v.files[0].joliet_name = "a;1"; }},
        {"Joliet name of 65", [](CdImageVolume& v) { v.files[0].joliet_name = std::string(65, 'x'); }},
        {"Joliet name not ASCII", [](CdImageVolume& v) { v.files[0].joliet_name = "caf\xE9"; }},
        {"Joliet name \"..\"", [](CdImageVolume& v) { v.files[0].joliet_name = ".."; }},
        {"8.3 name twice", [](CdImageVolume& v) { v.files[1].iso_name = v.files[0].iso_name; }},
        {"Joliet name twice, in another case", [](CdImageVolume& v) { v.files[1].joliet_name = "readme.txt"; }},
        {"volume identifier in lower case", [](CdImageVolume& v) { v.volume_identifier = "quillon"; }},
        {"volume identifier of 17", [](CdImageVolume& v) { v.volume_identifier = std::string(17, 'Q'); }},
        {"empty volume identifier", [](CdImageVolume& v) { v.volume_identifier.clear(); }},
        {"application identifier with #", [](CdImageVolume& v) { v.application_identifier = "Quillon #1"; }},
        {"application identifier of 65", [](CdImageVolume& v) { v.application_identifier = std::string(65, 'Q'); }},
        {"time before 1970", [](CdImageVolume& v) { v.time = -60; }},
        {"time after 2155", [](CdImageVolume& v) { v.time = 5869584000; }},
        {"boot image of 1,474,561 bytes", [](CdImageVolume& v) { v.boot_image_size = 1474561; }},
        {"no boot image", [](CdImageVolume& v) { v.boot_image_size = 0; }},
        {"more files than one directory sector holds",
         [](CdImageVolume& v) {
             // Joliet names of 61 and 62 characters make records of 156 and 158 bytes, so twenty
             // of them cannot fit in 2048 bytes.
             for (int i = 0; i < 20; ++i) {
                 v.files.push_back({"F" + std::to_string(i), std::string(60, 'a') + std::to_string(i), 1});
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CdImageVolume volume = sample_volume();
        c.change(volume);
        CdImagePlacement placement;
        std::string why;
        EXPECT_FALSE(cdi_place(volume, placement, why));
        EXPECT_FALSE(why.empty());
    }
    // The bounds themselves are accepted.
    CdImageVolume volume = sample_volume();
    // Each limit in turn: 64 Joliet characters, 16 for the volume, 64 for the application.
    volume.files[0].joliet_name = std::string(64, 'x');
    volume.volume_identifier = std::string(16, 'Q');
    volume.application_identifier = std::string(64, 'q');
    // Twice the 1.44 MB diskette, 1440 sectors, which cdi_place accepts as media type 3.
    volume.boot_image_size = 2949120;
    CdImagePlacement placement;
    std::string why;
    EXPECT_TRUE(cdi_place(volume, placement, why)) << why;
    EXPECT_EQ(placement.media_type, 3);
}

}  // namespace
