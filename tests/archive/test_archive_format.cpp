// Archive times, locating the archive from the end of the host file, and a
// shipped setup program's layout: its payload's first directory record
// ("diskbldr.img"), byte for byte, in a host of the shipped program's size.
#include <cstring>

#include "archive_fixture.h"

namespace archive_test {
namespace {

// One calendar moment and the archive time it must map to in both directions. The time counts
// seconds from 1990-01-01 00:00:00, as the first two rows show: 23:59:59 on that day is 23×3600 +
// 59×60 + 59 = 86399.
struct DateCase {
    int year, month, day, hour, minute, second;
    std::uint32_t time;
};

// The rows cover leap days in an ordinary year, a century year (2000) and a late year (2096), and
// the last second ccf_timefromdate accepts, since 2126 is rejected below. Worked example:
// 1992-03-01 is 365 + 365 + 31 + 29 = 790 days on, and 790 × 86400 = 68,256,000.
const DateCase date_cases[] = {
    {1990, 1, 1, 0, 0, 0, 0},
    {1990, 1, 1, 23, 59, 59, 86399},
    {2002, 4, 29, 22, 8, 0, 0x172F26C0},
    {1992, 3, 1, 0, 0, 0, 68256000},
    {2000, 2, 29, 12, 34, 56, 320675696},
    {2096, 2, 29, 0, 0, 0, 3350160000u},
    {2024, 12, 31, 23, 59, 59, 1104537599u},
    {2101, 1, 1, 0, 0, 0, 3502828800u},  // 365 x 111 + 28 - 1 days
    {2125, 12, 31, 23, 59, 59, 4291747199u},
};

TEST(ArchiveTime, CalendarDatesBothWays) {
    for (const DateCase& c : date_cases) {
        SCOPED_TRACE(c.time);
        // Each row is checked both ways: the date is turned into a time, then that time is turned
        // back into the same six fields.
        EXPECT_EQ(ccf_timefromdate(c.year, c.month, c.day, c.hour, c.minute, c.second), c.time);
        platform::LocalTime d{};
        ASSERT_TRUE(ccf_datefromtime(c.time, d));
        EXPECT_EQ(d.year, c.year);
        EXPECT_EQ(d.month, c.month);
        EXPECT_EQ(d.day, c.day);
        EXPECT_EQ(d.hour, c.hour);
        EXPECT_EQ(d.minute, c.minute);
        EXPECT_EQ(d.second, c.second);
    }
}

TEST(ArchiveTime, InvalidDatesAreRejected) {
    // Each of these yields the no-time value 0xFFFFFFFF. They are years before 1990 or after 2125,
    // days that do not exist such as 2100-02-29 and the 31st of a 30-day month, and fields out of
    // range.
    const int rejected[][6] = {
        {1989, 12, 31, 23, 59, 59}, {2126, 1, 1, 0, 0, 0}, {2100, 2, 29, 0, 0, 0},
        {2001, 2, 29, 0, 0, 0},     {2000, 2, 30, 0, 0, 0}, {2002, 4, 31, 0, 0, 0},
        {2002, 6, 31, 0, 0, 0},     {2002, 9, 31, 0, 0, 0}, {2002, 11, 31, 0, 0, 0},
        {2002, 1, 32, 0, 0, 0},     {2002, 0, 1, 0, 0, 0},  {2002, 13, 1, 0, 0, 0},
        {2002, 1, 0, 0, 0, 0},      {2002, 1, 1, 24, 0, 0}, {2002, 1, 1, 0, 60, 0},
        {2002, 1, 1, 0, 0, 60},     {2002, 1, 1, -1, 0, 0},
    };
    for (const auto& r : rejected) {
        EXPECT_EQ(ccf_timefromdate(r[0], r[1], r[2], r[3], r[4], r[5]), 0xFFFFFFFFu)
            << r[0] << "-" << r[1] << "-" << r[2] << " " << r[3] << ":" << r[4] << ":" << r[5];
    }
    // 2100 has no February 29, so March 1 follows February 28 by exactly one day.
    EXPECT_EQ(ccf_timefromdate(2100, 2, 28, 0, 0, 0) + 86400u, ccf_timefromdate(2100, 3, 1, 0, 0, 0));
}

// ccf_datefromtime accepts times past the last date ccf_timefromdate produces, so 0xFFFEAE7F still
// converts, to 2126-02-06 06:28:15. From 0xFFFEAE80 up it returns false, and the no-time value
// 0xFFFFFFFF is among those times.
TEST(ArchiveTime, TimesFromFFFEAE80UpHaveNoDate) {
    // Filled with nonzero values, so a success must overwrite every field to pass.
    platform::LocalTime d{1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(ccf_datefromtime(0xFFFEAE7F, d));
    EXPECT_EQ(d.year, 2126);
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 6);
    EXPECT_EQ(d.hour, 6);
    EXPECT_EQ(d.minute, 28);
    EXPECT_EQ(d.second, 15);
    for (std::uint32_t t : {0xFFFEAE80u, 0xFFFF0000u, 0xFFFFFFFFu}) {
        // On failure the output must be left as it was, so year stays 1.
        platform::LocalTime untouched{1, 2, 3, 4, 5, 6};
        EXPECT_FALSE(ccf_datefromtime(t, untouched));
        EXPECT_EQ(untouched.year, 1);
    }
}

// The first record of the shipped setup payload's directory, byte for byte.
const std::uint8_t diskbldr_record[] = {
    0x0C, 0x00, 'd',  'i',  's',  'k',  'b',  'l',  'd',  'r',  '.',  'i',  'm',  'g',
    0xC0, 0x26, 0x2F, 0x17, 0x10, 0x6D, 0x2F, 0x17, 0x20, 0x00, 0x00, 0x00, 0x2F, 0x01,
    0x03, 0x00, 0x32, 0xFA, 0x02, 0x00, 0x00, 0xF2, 0x03, 0x00, 0xF5, 0xCB, 0x18, 0x54,
    0xCF, 0xB7, 0x63, 0x5F};
// The magic "TeCMP4" followed by two 32-bit fields, the prefix length and the directory offset, in
// the order the hand-built trailers of these tests lay them out.
const std::uint8_t diskbldr_trailer[] = {'T', 'e', 'C', 'M', 'P', '4', 0x00, 0xF2,
                                         0x03, 0x00, 0x8E, 0xBE, 0x08, 0x00};

// Builds the record from field values alone. The data and payload are zero-filled vectors of the
// recorded sizes, and the UTC time is the local time plus 18000 seconds.
TEST(ArchiveWriter, ReproducesTheWorkedRecord) {
    Member m;
    m.name = "diskbldr.img";
    m.time = 0x172F26C0;
    m.utctime = 0x172F26C0 + 18000;
    m.attributes = 0x20;
    m.data.resize(196911);
    m.payload.resize(195122);
    // The writer computes CRCs from contents; pin the worked values instead.
    m.directorypayloadcrc = 0x5F63B7CF;
    // 258560 is the first block's offset, the same as the host prefix length used in the layout
    // test below.
    Bytes record = directory_record(Form::tecmp4, m, 258560);
    ASSERT_EQ(record.size(), sizeof diskbldr_record);
    // Bytes 38..41 are the CRC of the original bytes, which the zero data does not have.
    std::memcpy(record.data() + 38, diskbldr_record + 38, 4);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), diskbldr_record));
    // The fixed part of a record shrinks with each older form. With this 12-character name TeCMP4
    // is 46 bytes, TeCMP3 42, TeCMP2 38 and TeCOMP 36, that is 34, 30, 26 and 24 bytes besides the
    // name.
    EXPECT_EQ(directory_record(Form::tecmp3, m, 0).size(), 42u);
    EXPECT_EQ(directory_record(Form::tecmp2, m, 0).size(), 38u);
    EXPECT_EQ(directory_record(Form::tecomp, m, 0).size(), 36u);
}

class ArchiveFormat : public ArchiveTest {};

// A host shaped like the shipped setup program: a 258,560-byte prefix, blocks
// up to the directory at 573,070, five records of 288 bytes, the trailer.
TEST_F(ArchiveFormat, TheShippedLayoutOpensAndDescribesItsFirstMember) {
    // The test lists members but never extracts them, so the bytes before the directory are only
    // filler of the right length.
    Bytes file(573070, 0x90);
    file.insert(file.end(), std::begin(diskbldr_record), std::end(diskbldr_record));
    // Four more records of 242 bytes in all: names of 26, 26, 27 and 27 characters,
    // each of its own empty block after the first member's.
    std::uint32_t offset = 258560 + 17 + 195122;
    for (std::size_t n : {26u, 26u, 27u, 27u}) {
        Member m = stored_member(std::string(n, 'm'), {});
        m.time = 0;
        const Bytes r = directory_record(Form::tecmp4, m, offset);
        offset += 17;
        file.insert(file.end(), r.begin(), r.end());
    }
    // The first record's 46 bytes plus 60, 60, 61 and 61 for the others (34 plus the name length
    // each) make 288.
    ASSERT_EQ(file.size(), 573070u + 288u);
    file.insert(file.end(), std::begin(diskbldr_trailer), std::end(diskbldr_trailer));
    const std::string path = write_archive("setup.exe", file);

    CCompressFile archive;
    ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
    // The prefix length and the first member's offset agree because the first block starts right
    // after the host prefix.
    EXPECT_EQ(archive.prefixlength, 258560u);
    EXPECT_EQ(archive.hascrctrailer, 0);
    EXPECT_EQ(archive.modified, 0);
    const CCompressFileEntry& e = *archive.entries[0];
    EXPECT_STREQ(e.name.get(), "diskbldr.img");
    EXPECT_EQ(e.time, 0x172F26C0u);
    EXPECT_EQ(e.utctime, 0x172F26C0u + 18000u);
    EXPECT_EQ(e.attributes, 0x20u);
    EXPECT_EQ(e.originalsize, 196911u);
    EXPECT_EQ(e.compressedsize, 195122u);
    EXPECT_EQ(e.offset, 258560u);
    // This CRC of the original bytes comes from the record's own bytes, which the writer test had
    // to copy in because its zero data has another CRC.
    EXPECT_EQ(e.crc, 0x5418CBF5u);
    EXPECT_EQ(e.payloadcrc, 0x5F63B7CFu);
    EXPECT_EQ(e.external, 0);
    // Slots count from zero while API positions count from 1. Five records fill slots 0 to 4, and
    // slot 5 stays empty.
    for (int slot = 1; slot < 5; ++slot) {
        EXPECT_TRUE(archive.entries[slot]) << slot;
    }
    EXPECT_FALSE(archive.entries[5]);
    char line[128];
    ASSERT_EQ(ccf_getfileinfo(archive, 1, line, sizeof line), ccf_ok);
    // The saving is 100 − 195122 × 100 / 196911 in integer arithmetic, which is 100 − 99 = 1. The
    // date is shown in month-day-year order.
    EXPECT_STREQ(line, "   196911    195122 ( 1%) 5418cbf5 04-29-2002 22:08 diskbldr.img");
    char name[64];
    ASSERT_EQ(ccf_getfilename(archive, 1, name, sizeof name), ccf_ok);
    EXPECT_STREQ(name, "diskbldr.img");
    EXPECT_EQ(ccf_close(archive), ccf_ok);
}

// Locating: sizes and tails around the two trailers.
struct LocateCase {
    const char* what;
    Bytes file;
    bool crc;
    // The expected prefix length. Where no archive is recognised it is the whole file less any
    // 10-byte CRC trailer: ten bare bytes give 10, and 14 bytes plus a CRC trailer give 14.
    std::uint32_t prefix;
    bool archive;
};

// Joins the parts, in order, into one byte vector.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

Bytes text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// The four bytes put32 appends for v, as used for trailer fields.
Bytes u32(std::uint32_t v) {
    Bytes b;
    put32(b, v);
    return b;
}

// Each case is written to a file and located from its end with the standard file operations. Every
// case except the old form is then also opened.
TEST_F(ArchiveFormat, LocatesTrailersFromTheEnd) {
    // A CRC trailer is recognised even with no archive before it. The archive trailer's magic must
    // match exactly: another digit or lower case leaves no archive. A file that is only a 14-byte
    // trailer is not taken as an archive.
    const LocateCase cases[] = {
        {"empty file", {}, false, 0, false},
        {"ten bytes", text("TeCRCL1234"), false, 10, false},
        {"crc trailer only", concat({text("x"), text("TeCRCL"), u32(7)}), true, 1, false},
        {"24 bytes, crc trailer, no archive", concat({Bytes(14, 'h'), text("TeCRCL"), u32(7)}), true, 14, false},
        {"14-byte trailer alone is not enough", concat({text("TeCMP4"), u32(0), u32(0)}), false, 14, false},
        {"empty archive", concat({text("h"), text("TeCMP4"), u32(1), u32(1)}), false, 1, true},
        {"empty archive, crc", concat({text("hh"), text("TeCMP4"), u32(2), u32(2), text("TeCRCL"), u32(0)}),
         true, 2, true},
        {"other digit", concat({text("hh"), text("TeCMP5"), u32(2), u32(2)}), false, 16, false},
        {"lower case", concat({text("hh"), text("tecmp4"), u32(2), u32(2)}), false, 16, false},
        {"old form", concat({text("hh"), text("TeCOMP"), u32(2), u32(2)}), false, 2, true},
    };
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write_archive("host.bin", c.file);
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        CcfLocation where;
        ASSERT_TRUE(ccf_locate(ccf_standardfileops(), file, where));
        std::fclose(file);
        EXPECT_EQ(where.hascrctrailer, c.crc);
        EXPECT_EQ(where.prefixlength, c.prefix);
        EXPECT_EQ(where.form != CcfForm::none, c.archive);
        // The old form is only located here. Every other case must also open, with the same prefix
        // and CRC-trailer result.
        if (std::string(c.what) != "old form") {
            // Opening agrees and finds no members.
            CCompressFile archive;
            ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
            EXPECT_EQ(archive.prefixlength, c.prefix);
            EXPECT_EQ(archive.hascrctrailer, c.crc ? 1 : 0);
            char out[64];
            // No case has a member, so position 1 is not found.
            EXPECT_EQ(ccf_getfilename(archive, 1, out, sizeof out), ccf_itemnotfound);
            EXPECT_EQ(ccf_close(archive), ccf_ok);
        }
    }
}

}  // namespace
}  // namespace archive_test
