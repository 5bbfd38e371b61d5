// Opening, listing and extracting archives of all four forms.
#include <sys/stat.h>

#include <cstring>
#include <ctime>

#include "archive_fixture.h"

namespace archive_test {
namespace {

// The form and, for TeCMP2, whether its blocks use the short framing.
struct FormCase {
    const char* what;
    Form form;
    bool shortform;
};

// Every form is covered, TeCMP2 twice, once for each block framing.
const FormCase form_cases[] = {
    {"TeCMP4", Form::tecmp4, false}, {"TeCMP3", Form::tecmp3, false},
    {"TeCMP2 long blocks", Form::tecmp2, false}, {"TeCMP2 short blocks", Form::tecmp2, true},
    {"TeCOMP", Form::tecomp, false},
};

// DOS date and time fields of 2002-04-29 22:08 and 1999-12-31 23:58.
constexpr std::uint16_t dos_date_2002 = ((2002 - 1980) << 9) | (4 << 5) | 29;
// DOS time packs the hour into bits 11 and up, the minute into bits 5 to 10, and the seconds
// halved into the low five bits.
constexpr std::uint16_t dos_time_2208 = (22 << 11) | (8 << 5);
constexpr std::uint16_t dos_date_1999 = ((1999 - 1980) << 9) | (12 << 5) | 31;
// The low 7 is 14 seconds in two-second units, matching the 23:58:14 given to member 1.
constexpr std::uint16_t dos_time_2358 = (23 << 11) | (58 << 5) | 7;

// Noise followed by text: lh5 still gains on it.
Bytes mixed_bytes() {
    // 1500 noise bytes first and 7500 text bytes after, 9000 in all, both from seed 3.
    Bytes b = noise_bytes(1500, 3);
    const Bytes t = text_bytes(7500, 3);
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

std::vector<Member> sample_members(const FormCase& c) {
    // Mixes stored and lh5 blocks, an empty member, and times that are valid, stale or absent.
    // Each member also gets TeCOMP date fields, so one set of members serves every form.
    std::vector<Member> members = {
        stored_member("readme.txt", text_bytes(3000, 1)),
        lh5_member("Manual.htm", text_bytes(40000, 2)),  // five 8192-byte chunks
        stored_member("empty.dat", {}),
        lh5_member("mixed.bin", mixed_bytes()),
    };
    members[0].time = 0x172F26C0;                    // 2002-04-29 22:08:00
    members[1].time = ccf_timefromdate(1999, 12, 31, 23, 58, 14);
    members[1].utctime = 0;                          // stale; recomputed at open
    members[3].time = 0xFFFFFFFF;                    // no time
    members[0].dosdate = dos_date_2002;
    members[0].dostime = dos_time_2208;
    members[1].dosdate = dos_date_1999;
    members[1].dostime = dos_time_2358;
    members[2].time = ccf_timefromdate(1990, 1, 1, 0, 0, 0);
    // 10 years after 1980 is 1990, the first year the archive time covers.
    members[2].dosdate = (10 << 9) | (1 << 5) | 1;   // 1990-01-01
    members[3].dosdate = (5 << 9) | (1 << 5) | 1;    // 1985: no archive time
    for (Member& m : members) {
        m.shortform = c.shortform;
    }
    return members;
}

// The time each sample member is given by the reader.
std::uint32_t expected_time(const FormCase& c, const Member& m) {
    // Every form except TeCOMP stores the archive time itself in the record.
    if (c.form != Form::tecomp) {
        return m.time;
    }
    // TeCOMP records hold only DOS fields, and the reader converts them with the seconds dropped.
    // So 23:58:14 becomes 23:58:00, and a year before 1990 gives 0xFFFFFFFF.
    const std::uint32_t t = ccf_timefromdate(1980 + (m.dosdate >> 9), (m.dosdate >> 5) & 15, m.dosdate & 31,
                                             m.dostime >> 11, (m.dostime >> 5) & 63, 0);
    return t;  // 0xFFFFFFFF, no time, for a date the archive time cannot hold
}

// Builds the information line the reader should produce: original size, counted size, saving, CRC
// of the data, date and name.
std::string expected_line(const FormCase& c, const Member& m) {
    const std::uint32_t original = static_cast<std::uint32_t>(m.data.size());
    const std::uint32_t compressed =
        static_cast<std::uint32_t>(m.payload.size() + (c.form == Form::tecmp2 && c.shortform ? 9 : 0));
    // The whole percent saved, clamped to 0..99. readme.txt stored as 3000 of 3000 bytes gives 100
    // − 100 = 0, and an empty member gives 0 without any division.
    long long saving = original == 0 ? 0 : 100 - static_cast<long long>(compressed) * 100 / original;
    saving = std::clamp(saving, 0LL, 99LL);
    // The zero date is shown for a member with no time.
    std::string date = "00-00-0000 00:00";
    platform::LocalTime d{};
    if (ccf_datefromtime(expected_time(c, m), d)) {
        char b[32];
        std::snprintf(b, sizeof b, "%02d-%02d-%04d %02d:%02d", d.month, d.day, d.year, d.hour, d.minute);
        date = b;
    }
    char line[256];
    std::snprintf(line, sizeof line, "%9u %9u (%2lld%%) %08x %s %s", original, compressed, saving,
                  crc32_of(m.data), date.c_str(), m.name.c_str());
    return line;
}

class ArchiveReading : public ArchiveTest {};

TEST_F(ArchiveReading, AllFormsListAndExtractToMemoryAndFile) {
    // A 1234-byte noise prefix plays the host program.
    const Bytes prefix = noise_bytes(1234, 9);
    for (const FormCase& c : form_cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Member> members = sample_members(c);
        const Built built = build_archive(c.form, prefix, members, false);
        const std::string path = write_archive("host.exe", built.bytes);
        {
            CCompressFile archive;
            ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
            EXPECT_EQ(archive.prefixlength, prefix.size());
            // Only the two oldest forms are rewritten when closed.
            EXPECT_EQ(archive.modified, c.form == Form::tecmp2 || c.form == Form::tecomp ? 1 : 0);
            // For each member, checks its listing line, its parsed entry, an extraction to memory
            // by a name in other letter case, and an extraction to a new file.
            for (std::size_t i = 0; i < members.size(); ++i) {
                const std::int32_t position = static_cast<std::int32_t>(i + 1);
                char line[512];
                ASSERT_EQ(ccf_getfileinfo(archive, position, line, sizeof line), ccf_ok);
                EXPECT_EQ(std::string(line), expected_line(c, members[i]));
                char name[64];
                ASSERT_EQ(ccf_getfilename(archive, position, name, sizeof name), ccf_ok);
                EXPECT_EQ(std::string(name), members[i].name);
                const CCompressFileEntry& e = *archive.entries[i];
                EXPECT_EQ(e.time, expected_time(c, members[i]));
                // When a time is known, utctime is that time plus the fixture's bias, so member
                // 1's stale 0 must be replaced. With no time, TeCMP4 keeps the record's own
                // utctime and the other forms give 0xFFFFFFFF.
                EXPECT_EQ(e.utctime, e.time == 0xFFFFFFFF ? (c.form == Form::tecmp4 ? members[i].utctime : 0xFFFFFFFF)
                                                          : e.time + static_cast<std::uint32_t>(bias));
                EXPECT_EQ(e.offset, built.offsets[i]);
                // Only TeCOMP members are flagged external, and they are flagged packed when lh5.
                EXPECT_EQ(e.external, c.form == Form::tecomp ? 1 : 0);
                EXPECT_EQ(e.packed, c.form == Form::tecomp && members[i].compressed ? 1 : 0);
                // Only TeCMP4 and TeCMP3 records carry a payload CRC; the other forms read it as
                // 0.
                EXPECT_EQ(e.payloadcrc,
                          c.form == Form::tecmp4 || c.form == Form::tecmp3 ? crc32_of(members[i].payload) : 0u);

                // To memory, by a name in other letter case.
                std::string upper = members[i].name;
                for (char& ch : upper) {
                    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                }
                // One spare byte preset to 0xEE shows that exactly the member's size is written.
                Bytes out(members[i].data.size() + 1, 0xEE);
                ASSERT_EQ(ccf_extractfiletomemory(archive, upper.c_str(), out.data(),
                                                  static_cast<std::uint32_t>(members[i].data.size())),
                          0);
                EXPECT_TRUE(std::equal(members[i].data.begin(), members[i].data.end(), out.begin()));
                EXPECT_EQ(out.back(), 0xEE);

                // To a file in a directory that does not exist yet.
                const fs::path target = dir_ / "out" / c.what / members[i].name;
                ASSERT_EQ(ccf_extractfile(archive, members[i].name.c_str(), target.string().c_str()), ccf_ok);
                EXPECT_EQ(read_bytes(target), members[i].data);
            }
            char out[64] = "x";
            // Position 0 comes before the first member. On failure the name buffer is left as an
            // empty string.
            EXPECT_EQ(ccf_getfilename(archive, 0, out, sizeof out), ccf_itemnotfound);
            EXPECT_STREQ(out, "");
            // 5 is one past the four members and -1 is negative, so both miss.
            EXPECT_EQ(ccf_getfileinfo(archive, 5, out, sizeof out), ccf_itemnotfound);
            EXPECT_EQ(ccf_getfileinfo(archive, -1, out, sizeof out), ccf_itemnotfound);
            Bytes buffer(16);
            EXPECT_EQ(ccf_extractfiletomemory(archive, "missing.txt", buffer.data(), 16), ccf_filenotfound);
            EXPECT_EQ(ccf_extractfile(archive, "missing.txt", (dir_ / "missing.txt").string().c_str()), ccf_filenotfound);
            // A name that is not found must not leave even an empty file.
            EXPECT_FALSE(fs::exists(dir_ / "missing.txt"));
        }
        // Each form starts with an empty work directory.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
}

TEST_F(ArchiveReading, ExtractedFileCarriesTimeAndAttributes) {
    std::vector<Member> members = {stored_member("locked.txt", text_bytes(500, 4)),
                                   stored_member("plain.txt", text_bytes(700, 5))};
    // The time has 37 seconds, yet the file gets 22:08:00 below.
    members[0].time = ccf_timefromdate(2002, 4, 29, 22, 8, 37);
    members[0].attributes = 0x21;  // read-only, archive
    members[1].time = 0xFFFFFFFF;
    const std::string path = write_archive("a.exe", build_archive(Form::tecmp4, {}, members, false).bytes);
    // An existing read-only file of the member's name is overwritten.
    const fs::path target = dir_ / "plain.txt";
    // A read-only file already stands at the target name.
    write_bytes(target, Bytes(10, 'x'));
    fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    CCompressFile archive;
    ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
    ASSERT_EQ(ccf_extractfile(archive, "PLAIN.TXT", target.string().c_str()), ccf_ok);
    EXPECT_EQ(read_bytes(target), members[1].data);
    // plain.txt has the default attributes 0x20, so the file that replaces the read-only one ends
    // up writable.
    EXPECT_NE(fs::status(target).permissions() & fs::perms::owner_write, fs::perms::none);

    const fs::path locked = dir_ / "sub" / "locked.txt";
    ASSERT_EQ(ccf_extractfile(archive, "locked.txt", locked.string().c_str()), ccf_ok);
    // The read-only bit of 0x21 shows as no owner write permission.
    EXPECT_EQ(fs::status(locked).permissions() & fs::perms::owner_write, fs::perms::none);
    struct stat st {};
    ASSERT_EQ(::stat(locked.string().c_str(), &st), 0);
    std::tm local{};
    local.tm_year = 2002 - 1900;
    local.tm_mon = 3;
    local.tm_mday = 29;
    local.tm_hour = 22;
    local.tm_min = 8;
    local.tm_sec = 0;  // seconds are not kept
    local.tm_isdst = -1;
    // mktime reads the fields as local time, so this checks that the archive time is applied as
    // local time.
    EXPECT_EQ(st.st_mtime, std::mktime(&local));
    // None of these calls may show a message box.
    EXPECT_TRUE(captured_boxes().empty());
}

TEST_F(ArchiveReading, ExtractionWithoutTargetUsesTheGivenName) {
    const std::vector<Member> members = {stored_member("diskbldr.img", text_bytes(100, 6))};
    const std::string path = write_archive("a.exe", build_archive(Form::tecmp4, {}, members, false).bytes);
    const fs::path saved = fs::current_path();
    // With no target the file is made in the current directory, so the working directory is
    // switched for the call and restored after it.
    fs::current_path(dir_);
    CCompressFile archive;
    ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
    EXPECT_EQ(ccf_extractfile(archive, "DISKBLDR.IMG", nullptr), ccf_ok);
    fs::current_path(saved);
    // The file takes the name as asked for, in upper case, not the member's stored spelling.
    EXPECT_EQ(read_bytes(dir_ / "DISKBLDR.IMG"), members[0].data);
}

TEST_F(ArchiveReading, StatusTextNamesTheMemberAndNeverOverflows) {
    // The directory part ends in the system's own separator.
    const std::string separator = platform::native_path_style() == platform::PathStyle::windows ? "\\" : "/";
    const std::string shortname = "dir" + separator + "short.htm";
    const std::string longname = "d" + separator + std::string(300, 'n');
    std::vector<Member> members = {lh5_member(shortname, text_bytes(20000, 7)),
                                   stored_member(longname, text_bytes(10, 8))};
    const std::string path = write_archive("a.exe", build_archive(Form::tecmp4, {}, members, false).bytes);
    // The recording archive keeps each start ('s'), progress ('p') and end ('e') event with its
    // status text and percent.
    RecordingArchive archive;
    ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
    Bytes out(20000);
    ASSERT_EQ(ccf_extractfiletomemory(archive, shortname.c_str(), out.data(), 20000), ccf_ok);
    ASSERT_GE(archive.events.size(), 3u);
    EXPECT_EQ(archive.events.front().kind, 's');
    EXPECT_EQ(archive.events.back().kind, 'e');
    EXPECT_EQ(archive.events.back().percent, 100);
    std::vector<std::int32_t> progress;
    for (const auto& e : archive.events) {
        // The status names only the part after the last separator.
        EXPECT_EQ(e.status, "Extracting 'short.htm'...");
        if (e.kind == 'p') {
            progress.push_back(e.percent);
        }
    }
    // Three chunks of 8192, 8192 and 3616 bytes, then 100 once more.
    EXPECT_EQ(progress, (std::vector<std::int32_t>{41, 82, 100, 100}));

    ASSERT_EQ(ccf_extractfiletomemory(archive, longname.c_str(), out.data(), 20000), ccf_ok);
    const std::string status = archive.statustext;
    EXPECT_EQ(status.size(), 255u);
    // "Extracting '" (12 characters) plus 239 plus "'..." (4) is 255 characters, so the
    // 300-character name is cut to fit rather than overrunning the text.
    EXPECT_EQ(status, "Extracting '" + std::string(239, 'n') + "'...");
}

TEST_F(ArchiveReading, InformationLineSavings) {
    struct Case {
        std::uint32_t original, compressed;
        const char* saving;
    };
    // Worked examples: 3 into 2 saves 100 − 200/3 = 100 − 66 = 34. 10 into 20 is 100 − 200,
    // clamped to 0. 100 into 0 is 100, clamped to 99. 400,000,000 into 399,999,999 gives 1, which
    // needs 64-bit arithmetic because 399,999,999 × 100 does not fit in 32 bits.
    const Case cases[] = {{0, 0, "( 0%)"}, {10, 20, "( 0%)"}, {100, 0, "(99%)"}, {100, 1, "(99%)"},
                          {100, 50, "(50%)"}, {3, 2, "(34%)"}, {400000000u, 399999999u, "( 1%)"}};
    std::vector<Member> members;
    for (const Case& c : cases) {
        Member m;
        m.name = "m";
        // Members over 1000 bytes are built empty, and their real sizes are patched into the
        // directory afterwards.
        m.data.resize(c.original > 1000 ? 0 : c.original);
        m.payload.resize(c.compressed > 1000 ? 0 : c.compressed);  // blocks side by side, as big as they say
        members.push_back(m);
    }
    Built built = build_archive(Form::tecmp4, {}, members, false);
    // Patch the sizes in the records (34 + 1 bytes each, sizes at 14 and 18 after the name);
    // the last member's block runs past the end of the file.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each record is 35 bytes. Adding 3 skips the 2-byte name length and the one-character
        // name, which leaves the original size at 12 and the counted size at 16 past that point,
        // little-endian.
        std::uint8_t* r = built.bytes.data() + built.directoryoffset + i * 35 + 3;
        for (int k = 0; k < 4; ++k) {
            r[12 + k] = static_cast<std::uint8_t>(cases[i].original >> (8 * k));
            r[16 + k] = static_cast<std::uint8_t>(cases[i].compressed >> (8 * k));
        }
    }
    const std::string path = write_archive("a.exe", built.bytes);
    CCompressFile archive;
    ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        char line[128];
        ASSERT_EQ(ccf_getfileinfo(archive, static_cast<std::int32_t>(i + 1), line, sizeof line), ccf_ok);
        // "%9u %9u " takes 20 characters, so the saving "(xx%)" starts at 20. The date starts at
        // 35, after the saving, a space, the 8-digit CRC and another space.
        EXPECT_EQ(std::string(line).substr(20, 5), cases[i].saving) << line;
        // The default member time 0xFFFFFFFF lists as the zero date.
        EXPECT_EQ(std::string(line).substr(35, 16), "00-00-0000 00:00") << line;
    }
}

TEST_F(ArchiveReading, MissingFileWithAndWithoutCreate) {
    const std::string missing = (dir_ / "nothere.exe").string();
    {
        CCompressFile archive;
        EXPECT_EQ(ccf_open(archive, missing.c_str(), CcfOpenMode::existing), ccf_filenotfound);
        EXPECT_EQ(archive.isopen, 0);
        char out[16];
        EXPECT_EQ(ccf_getfilename(archive, 1, out, sizeof out), ccf_notopened);
        EXPECT_EQ(ccf_close(archive), ccf_notopened);
    }
    // Errors are reported by default, so each of the three failed calls left a log entry and one
    // message box.
    const std::string log = error_log();
    EXPECT_NE(log.find("File not found at line 217."), std::string::npos) << log;
    EXPECT_NE(log.find("Module:  ..\\source\\main\\compress\\ccompressfile\\ccf_open"), std::string::npos);
    EXPECT_NE(log.find("Not opened at line 34."), std::string::npos);
    EXPECT_NE(log.find("Not opened at line 261."), std::string::npos);
    EXPECT_EQ(captured_boxes().size(), 3u);

    RecordingArchive archive;
    // Create mode opens a missing file as an empty archive without making the file.
    ASSERT_EQ(ccf_open(archive, missing.c_str(), CcfOpenMode::create), ccf_ok);
    EXPECT_EQ(archive.isopen, 1);
    EXPECT_EQ(archive.prefixlength, 0u);
    char out[16] = "x";
    EXPECT_EQ(ccf_getfilename(archive, 1, out, sizeof out), ccf_itemnotfound);
    EXPECT_STREQ(out, "");
    Bytes buffer(4);
    EXPECT_EQ(ccf_extractfiletomemory(archive, "a", buffer.data(), 4), ccf_filenotfound);
    EXPECT_EQ(ccf_close(archive), ccf_ok);
    // Closing an empty created archive writes nothing, so no file appears.
    EXPECT_FALSE(fs::exists(missing));
    // Three events are recorded in all, the middle one progress at 100%.
    ASSERT_EQ(archive.events.size(), 3u);
    EXPECT_EQ(archive.events[1].kind, 'p');
    EXPECT_EQ(archive.events[1].percent, 100);
}

TEST_F(ArchiveReading, OpenTwiceKeepsTheFirstDirectory) {
    const std::string a = write_archive(
        "a.exe", build_archive(Form::tecmp4, {}, {stored_member("first", text_bytes(5, 1))}, false).bytes);
    const std::string b = write_archive(
        "b.exe", build_archive(Form::tecmp4, {}, {stored_member("second", text_bytes(5, 1))}, false).bytes);
    CCompressFile archive;
    ASSERT_EQ(ccf_open(archive, a.c_str(), CcfOpenMode::existing), ccf_ok);
    // A second open on an open archive fails and keeps the first archive's directory.
    EXPECT_EQ(ccf_open(archive, b.c_str(), CcfOpenMode::existing), ccf_alreadyopened);
    char name[32];
    ASSERT_EQ(ccf_getfilename(archive, 1, name, sizeof name), ccf_ok);
    EXPECT_STREQ(name, "first");
    EXPECT_EQ(ccf_close(archive), ccf_ok);
    // Reopened after closing: a fresh start.
    ASSERT_EQ(ccf_open(archive, b.c_str(), CcfOpenMode::existing), ccf_ok);
    ASSERT_EQ(ccf_getfilename(archive, 1, name, sizeof name), ccf_ok);
    EXPECT_STREQ(name, "second");
}

TEST_F(ArchiveReading, NamesAndLinesThatDoNotFitAreRefusedWhole) {
    const std::string path = write_archive(
        "a.exe", build_archive(Form::tecmp4, {}, {stored_member("first", text_bytes(5, 1))}, false).bytes);
    CCompressFile archive;
    archive.reporterrors = 0;
    ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
    char text[128];
    ASSERT_EQ(ccf_getfileinfo(archive, 1, text, sizeof text), ccf_ok);
    const std::size_t line_length = std::strlen(text);
    struct Case {
        bool info;
        std::size_t capacity;
        std::int16_t result;
    };
    // "first" needs 6 bytes with its terminator, so 6 fits and 5, 1 and 0 do not. The information
    // line likewise needs its length plus one.
    for (const Case c : {Case{false, 6, ccf_ok}, Case{false, 5, ccf_nomemory}, Case{false, 1, ccf_nomemory},
                         Case{false, 0, ccf_nomemory}, Case{true, line_length + 1, ccf_ok},
                         Case{true, line_length, ccf_nomemory}}) {
        SCOPED_TRACE(testing::Message() << (c.info ? "line" : "name") << " into " << c.capacity);
        // Refilling with 'x' lets each case see exactly what was written.
        std::memset(text, 'x', sizeof text);
        const std::int16_t result = c.info ? ccf_getfileinfo(archive, 1, text, c.capacity)
                                           : ccf_getfilename(archive, 1, text, c.capacity);
        EXPECT_EQ(result, c.result);
        if (c.capacity == 0) {
            EXPECT_EQ(text[0], 'x');  // not even a terminator is written
        } else if (c.result == ccf_ok) {
            EXPECT_EQ(std::strlen(text), c.capacity - 1);
        } else {
            // A refused copy leaves only an empty string, never a cut-off name or line.
            EXPECT_STREQ(text, "");
        }
    }
}

TEST_F(ArchiveReading, FailedExtractionsLeaveNoFile) {
    std::vector<Member> members = {lh5_member("a.htm", text_bytes(30000, 3)),
                                   stored_member("b.txt", text_bytes(3000, 4))};
    Built built = build_archive(Form::tecmp4, {}, members, false);
    // A wrong byte in the middle of the lh5 payload, its payload CRC made to match.
    const std::size_t spot = built.offsets[0] + 17 + members[0].payload.size() / 2;
    built.bytes[spot] ^= 0x40;
    Bytes payload(built.bytes.begin() + built.offsets[0] + 17,
                  built.bytes.begin() + built.offsets[0] + 17 + static_cast<std::ptrdiff_t>(members[0].payload.size()));
    const std::uint32_t crc = crc32_of(payload);
    for (int k = 0; k < 4; ++k) {
        // Bytes 9 to 12 of the block header hold the payload CRC, low byte first.
        built.bytes[built.offsets[0] + 9 + k] = static_cast<std::uint8_t>(crc >> (8 * k));
    }
    const std::string path = write_archive("a.exe", built.bytes);
    CCompressFile archive;
    archive.reporterrors = 0;
    ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
    EXPECT_EQ(ccf_extractfile(archive, "a.htm", (dir_ / "a.htm").string().c_str()), ccf_errordecompressing);
    // No partial file is left at the target.
    EXPECT_FALSE(fs::exists(dir_ / "a.htm"));
    Bytes out(30000, 0);
    EXPECT_EQ(ccf_extractfiletomemory(archive, "a.htm", out.data(), 30000), ccf_errordecompressing);

    // One byte too little room: refused before anything is written.
    Bytes small(2999, 0x5A);
    // 2999 bytes of room for a 3000-byte member.
    EXPECT_EQ(ccf_extractfiletomemory(archive, "b.txt", small.data(), 2999), ccf_errordecompressing);
    // Every byte of the buffer keeps its 0x5A.
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](std::uint8_t v) { return v == 0x5A; }));

    // The archive vanishes between open and extraction: 8, and no output file.
    fs::remove(path);
    EXPECT_EQ(ccf_extractfile(archive, "b.txt", (dir_ / "b.txt").string().c_str()), ccf_unabletoread);
    EXPECT_FALSE(fs::exists(dir_ / "b.txt"));
    EXPECT_EQ(ccf_extractfiletomemory(archive, "b.txt", out.data(), 30000), ccf_unabletoread);
    // reporterrors is off, so no message boxes appear.
    EXPECT_TRUE(captured_boxes().empty());
}

// Damaged directories end the open without reading or writing out of bounds.
TEST_F(ArchiveReading, DamagedDirectoriesFailTheOpen) {
    const std::vector<Member> one = {stored_member("name.txt", text_bytes(40, 1))};
    const Built good = build_archive(Form::tecmp4, Bytes(8, 'h'), one, false);
    // The 14-byte archive trailer ends the file, and its directory offset field starts 10 bytes
    // into it.
    const std::size_t trailer = good.bytes.size() - 14;
    struct Case {
        const char* what;
        Bytes bytes;
        std::int16_t result;
    };
    std::vector<Case> cases;
    {
        Bytes b = good.bytes;  // directory offset beyond the trailer
        // Setting the offset's two low bytes to 0xFF moves the directory far past the end of this
        // small file.
        b[trailer + 10] = 0xFF;
        b[trailer + 11] = 0xFF;
        cases.push_back({"directory after trailer", b, ccf_notopened});
    }
    {
        Bytes b = good.bytes;  // name length runs past the trailer
        // The low byte of the 2-byte name length goes from 8 to 112, more than remains before the
        // trailer.
        b[good.directoryoffset] = 0x70;
        cases.push_back({"name past trailer", b, ccf_notopened});
    }
    {
        Bytes b = good.bytes;  // negative name length
        // The high byte 0x80 sets the sign bit of the name length.
        b[good.directoryoffset + 1] = 0x80;
        cases.push_back({"negative name length", b, ccf_notopened});
    }
    for (const std::ptrdiff_t cut : {1, 2, 3}) {
        // The trailer follows a record that lacks its last bytes: its fields would come from the trailer.
        static const char* const what[] = {"record cut short by 1", "record cut short by 2", "record cut short by 3"};
        Bytes b = good.bytes;
        // Removes 1 to 3 bytes just before the trailer, the end of the only record.
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(trailer) - cut, b.begin() + static_cast<std::ptrdiff_t>(trailer));
        cases.push_back({what[cut - 1], b, ccf_notopened});
    }
    {
        // 32,768 empty-named "TeCMP2" records (26 bytes each), each of its own
        // empty short-form block (9 bytes): one too many.
        Bytes b(4, 'h');
        Member m;
        m.time = 0;
        m.payload = Bytes(9, 0);  // counted as a short-form block of 9 bytes
        // 32768 blocks of 9 zero bytes after a 4-byte prefix, one block per record.
        for (int i = 0; i < 32768; ++i) {
            b.insert(b.end(), 9, 0);
        }
        // The directory follows the blocks, at 4 + 9 × 32768 = 294,916.
        const std::uint32_t dir = static_cast<std::uint32_t>(b.size());
        const Bytes record = directory_record(Form::tecmp2, m, 4);
        for (std::uint32_t i = 0; i < 32768; ++i) {
            b.insert(b.end(), record.begin(), record.end());
            // Record i points at block i, 9 bytes after the block before it.
            const std::uint32_t offset = 4 + 9 * i;
            for (int k = 0; k < 4; ++k) {
                b[b.size() - 8 + k] = static_cast<std::uint8_t>(offset >> (8 * k));  // the record's offset field
            }
        }
        // A hand-built trailer: the magic, prefix length 4, then the directory offset.
        b.insert(b.end(), {'T', 'e', 'C', 'M', 'P', '2'});
        put32(b, 4);
        put32(b, dir);
        cases.push_back({"too many records", b, ccf_maxfiles});
        Bytes fits = b;  // exactly 32,767 records open
        // Removing the first record leaves 32,767 records, one fewer than the count that is
        // refused.
        fits.erase(fits.begin() + dir, fits.begin() + dir + static_cast<std::ptrdiff_t>(record.size()));
        cases.push_back({"most records", fits, 6 /* placeholder, see below */});
    }
    // Sizes 0 and 8 are both smaller than the 9-byte short-form frame.
    for (const std::uint32_t size : {0u, 8u}) {
        // A "TeCMP2" short-form block counted with fewer than its 9 framing bytes.
        Member m = stored_member("short.txt", text_bytes(40, 2));
        m.shortform = true;
        Built b = build_archive(Form::tecmp2, Bytes(8, 'h'), {m}, false);
        for (int k = 0; k < 4; ++k) {
            // Overwrites the record's field 12 bytes past the 2-byte length and the 9-character
            // name "short.txt", low byte first.
            b.bytes[b.directoryoffset + 2 + 9 + 12 + k] = static_cast<std::uint8_t>(size >> (8 * k));
        }
        cases.push_back({size == 0 ? "short block of 0 bytes" : "short block of 8 bytes", b.bytes, ccf_notopened});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write_archive("bad.exe", c.bytes);
        CCompressFile archive;
        archive.reporterrors = 0;
        const std::int16_t result = ccf_open(archive, path.c_str(), CcfOpenMode::existing);
        // This case is checked apart: its stored result is not used, because it must open.
        if (std::string(c.what) == "most records") {
            // A "TeCMP2" archive opens and prepares its rewrite.
            EXPECT_EQ(result, ccf_ok);
            char name[8];
            // The last record still answers by position, and the one after it is not found.
            EXPECT_EQ(ccf_getfilename(archive, 32767, name, sizeof name), ccf_ok);
            EXPECT_EQ(ccf_getfilename(archive, 32768, name, sizeof name), ccf_itemnotfound);
            continue;
        }
        EXPECT_EQ(result, c.result);
        // A refused open leaves the object closed, with no entries, and creates no file beside the
        // archive.
        EXPECT_EQ(archive.isopen, 0);
        for (int slot = 0; slot < 3; ++slot) {
            EXPECT_FALSE(archive.entries[slot]);
        }
        EXPECT_EQ(names_in_dir(), std::set<std::string>{"bad.exe"});
    }
}

// A damaged directory stays "Not opened"; the report and the log line say why.
TEST_F(ArchiveReading, DamagedDirectoryReportsNameTheCause) {
    const Built good = build_archive(Form::tecmp4, Bytes(8, 'h'), {stored_member("name.txt", text_bytes(40, 1))}, false);
    const std::size_t trailer = good.bytes.size() - 14;
    Bytes outside = good.bytes;
    outside[trailer + 10] = 0xFF;
    outside[trailer + 11] = 0xFF;
    Bytes pasttrailer = good.bytes;
    pasttrailer[good.directoryoffset] = 0x70;
    Member m = stored_member("short.txt", text_bytes(40, 2));
    m.shortform = true;
    // The same short-form case as the previous test, with the size set to 0.
    Built shortblock = build_archive(Form::tecmp2, Bytes(8, 'h'), {m}, false);
    for (int k = 0; k < 4; ++k) {
        shortblock.bytes[shortblock.directoryoffset + 2 + 9 + 12 + k] = 0;
    }
    const struct {
        Bytes bytes;
        const char* cause;
    } cases[] = {
        {outside, "the directory lies outside the file"},
        {pasttrailer, "the directory ends inside a record"},
        {shortblock.bytes, "a short-form block is smaller than its frame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        // The count is taken first, so each refused open must add exactly one box.
        const std::size_t boxes = captured_boxes().size();
        const std::string path = write_archive("bad.exe", c.bytes);
        CCompressFile archive;
        EXPECT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_notopened);
        ASSERT_EQ(captured_boxes().size(), boxes + 1);
        EXPECT_NE(captured_boxes().back().find(c.cause), std::string::npos) << captured_boxes().back();
        // The log entry carries the cause in parentheses after "Not opened".
        EXPECT_NE(error_log().find(std::string("Not opened (") + c.cause + ") at line 217."), std::string::npos)
            << error_log();
    }
}

// Directories whose members share bytes: refused when the directory is read,
// before anything is decoded; members side by side open.
TEST_F(ArchiveReading, MembersThatShareBytesAreRefusedWhenTheDirectoryIsRead) {
    const Member a = lh5_member("a.htm", text_bytes(20000, 41));
    const Member b = stored_member("b.txt", text_bytes(3000, 42));
    // Makes m's record describe the block of the member with that index, shift bytes further on; m
    // then writes no block of its own.
    auto sharing = [](Member m, std::size_t with, std::uint32_t shift = 0) {
        m.sameblockas = with;
        m.blockshift = shift;
        return m;
    };
    auto shortform = [](Member m) {
        m.shortform = true;
        return m;
    };
    struct Case {
        const char* what;
        Form form;
        std::vector<Member> members;
        bool refused;
    };
    std::vector<Member> many = {a};
    for (int i = 0; i < 2000; ++i) {
        // 2000 more records, all for member 0's block.
        many.push_back(sharing(a, 0));  // one small block named 2,001 times
    }
    // Blocks that overlap by even one byte are refused. For example, b is 3000 stored bytes, so a
    // copy shifted 2999 bytes shares only its last byte. Empty bare payloads at one place do not
    // overlap and open.
    const std::vector<Case> cases = {
        {"side by side", Form::tecmp4, {a, b}, false},
        {"two records of one block", Form::tecmp4, {a, sharing(a, 0)}, true},
        {"a block that starts inside another", Form::tecmp4, {a, b, sharing(b, 0, 100)}, true},
        {"the last header byte shared", Form::tecmp3, {a, sharing(b, 0, 17 + 
            static_cast<std::uint32_t>(a.payload.size()) - 1)}, true},
        {"2,001 records of one block", Form::tecmp4, many, true},
        {"short-form blocks side by side", Form::tecmp2, {shortform(a), shortform(b)}, false},
        {"short-form blocks overlapping", Form::tecmp2, {shortform(a), shortform(sharing(b, 0, 9))}, true},
        {"bare payloads side by side", Form::tecomp, {a, b}, false},
        {"bare payloads overlapping", Form::tecomp, {b, sharing(b, 0, 2999)}, true},
        {"empty bare payloads at one place", Form::tecomp,
         {stored_member("e1", {}), sharing(stored_member("e2", {}), 0), b}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = build_archive(c.form, Bytes(64, 'h'), c.members, false).bytes;
        const std::string path = write_archive("shared.exe", bytes);
        const std::size_t boxes = captured_boxes().size();
        CCompressFile archive;
        // A read-only open prepares no rewrite of the older forms, so the file must match byte for
        // byte afterwards.
        archive.readonly = 1;
        const std::int16_t result = ccf_open(archive, path.c_str(), CcfOpenMode::existing);
        if (!c.refused) {
            EXPECT_EQ(result, ccf_ok);
            // One byte more room than the member needs is accepted.
            Bytes out(c.members.back().data.size() + 1);
            EXPECT_EQ(ccf_extractfiletomemory(archive, c.members.back().name.c_str(), out.data(),
                                              static_cast<std::uint32_t>(out.size())),
                      ccf_ok);
            EXPECT_EQ(captured_boxes().size(), boxes);
        } else {
            EXPECT_EQ(result, ccf_notopened);
            EXPECT_EQ(archive.isopen, 0);
            EXPECT_FALSE(archive.entries[0]);
            ASSERT_EQ(captured_boxes().size(), boxes + 1);
            // The message box names the overlap as the cause.
            EXPECT_NE(captured_boxes().back().find("two members' blocks overlap"), std::string::npos)
                << captured_boxes().back();
        }
        // Neither outcome changes the file or leaves another file beside it.
        EXPECT_EQ(read_bytes(path), bytes);
        EXPECT_EQ(names_in_dir(), std::set<std::string>{"shared.exe"});
    }
}

// A directory CRC that differs from the one the block carries fails the
// member, though the data checks out against the block's own.
TEST_F(ArchiveReading, DirectoryCrcsThatDifferFromTheBlockFailTheMember) {
    const Member a = lh5_member("a.htm", text_bytes(9000, 43));
    // A copy of a whose record states the given CRCs where set; a CRC left unset is written from
    // the contents.
    auto lying = [&](std::optional<std::uint32_t> crc, std::optional<std::uint32_t> payloadcrc, bool shortform) {
        Member m = a;
        m.directorycrc = crc;
        m.directorypayloadcrc = payloadcrc;
        m.shortform = shortform;
        return m;
    };
    const std::uint32_t datacrc = crc32_of(a.data);
    const std::uint32_t payloadcrc = crc32_of(a.payload);
    struct Case {
        const char* what;
        Form form;
        Member member;
        std::int16_t result;
    };
    // A wrong data CRC fails the member in every form, and so does a wrong TeCMP4 or TeCMP3
    // payload CRC. A TeCMP4 payload CRC of 0 counts as none recorded and passes.
    const std::vector<Case> cases = {
        {"TeCMP4, both right", Form::tecmp4, lying({}, {}, false), ccf_ok},
        {"TeCMP4, data CRC wrong", Form::tecmp4, lying(datacrc ^ 1, {}, false), ccf_errordecompressing},
        {"TeCMP4, payload CRC wrong", Form::tecmp4, lying({}, payloadcrc ^ 0x100, false), ccf_errordecompressing},
        {"TeCMP4, payload CRC 0: none recorded", Form::tecmp4, lying({}, 0u, false), ccf_ok},
        {"TeCMP3, data CRC wrong", Form::tecmp3, lying(datacrc + 1, {}, false), ccf_errordecompressing},
        {"TeCMP3, payload CRC wrong", Form::tecmp3, lying({}, ~payloadcrc, false), ccf_errordecompressing},
        {"TeCMP2 long block, data CRC wrong", Form::tecmp2, lying(datacrc ^ 0x80000000u, {}, false),
         ccf_errordecompressing},
        {"TeCMP2 short block, data CRC wrong", Form::tecmp2, lying(datacrc ^ 2, {}, true), ccf_errordecompressing},
        {"TeCMP2 short block, right", Form::tecmp2, lying({}, {}, true), ccf_ok},
        {"TeCOMP, data CRC wrong", Form::tecomp, lying(datacrc ^ 4, {}, false), ccf_errordecompressing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = build_archive(c.form, Bytes(10, 'h'), {c.member}, false).bytes;
        const std::string path = write_archive("a.exe", bytes);
        CCompressFile archive;
        archive.readonly = 1;
        archive.reporterrors = 0;
        ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
        Bytes out(a.data.size());
        // Extraction to memory and to a file must give the same result.
        EXPECT_EQ(ccf_extractfiletomemory(archive, "a.htm", out.data(), static_cast<std::uint32_t>(out.size())),
                  c.result);
        const fs::path target = dir_ / "out" / "a.htm";
        EXPECT_EQ(ccf_extractfile(archive, "a.htm", target.string().c_str()), c.result);
        // A file appears only on success.
        EXPECT_EQ(fs::exists(target), c.result == ccf_ok);
        if (c.result == ccf_ok) {
            EXPECT_EQ(read_bytes(target), a.data);
        }
        ccf_close(archive);
        EXPECT_EQ(read_bytes(path), bytes);
        fs::remove_all(dir_ / "out");
        EXPECT_EQ(names_in_dir(), std::set<std::string>{"a.exe"});
    }
}

// "TeCOMP" dates the archive time cannot hold become "no time known": the
// line shows the zero date, and an extracted file keeps the time it was
// written at.
TEST_F(ArchiveReading, OldDatesTheArchiveTimeCannotHoldAreNoTime) {
    // Packs year, month and day into DOS date fields with no range check, so month 13 and day 0
    // can be built.
    auto dosdate = [](int year, int month, int day) {
        return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    };
    // The hour goes into bits 11 and up and the minute into bits 5 to 10; hour 25 still fits in
    // the five hour bits.
    auto dostime = [](int hour, int minute) { return static_cast<std::uint16_t>((hour << 11) | (minute << 5)); };
    struct Case {
        const char* what;
        std::uint16_t date;
        std::uint16_t time;
        std::string shown;  // date and time on the information line
    };
    // A 1985 date, impossible fields and all zeros each become no time; only the valid 2002 date
    // is shown.
    const std::vector<Case> cases = {
        {"month 13", dosdate(2002, 13, 1), dostime(12, 0), "00-00-0000 00:00"},
        {"day 0", dosdate(2002, 8, 0), dostime(12, 0), "00-00-0000 00:00"},
        {"1985-06-01 12:34", dosdate(1985, 6, 1), dostime(12, 34), "00-00-0000 00:00"},
        {"hour 25", dosdate(2002, 8, 7), dostime(25, 0), "00-00-0000 00:00"},
        {"all zero", 0, 0, "00-00-0000 00:00"},
        {"2002-04-29 22:08", dosdate(2002, 4, 29), dostime(22, 8), "04-29-2002 22:08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Member m = stored_member("old.txt", text_bytes(200, 44));
        m.dosdate = c.date;
        m.dostime = c.time;
        const std::string path = write_archive("old.exe", build_archive(Form::tecomp, {}, {m}, false).bytes);
        CCompressFile archive;
        archive.readonly = 1;
        ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
        const bool known = c.shown != "00-00-0000 00:00";
        // time and utctime become 0xFFFFFFFF together.
        EXPECT_EQ(archive.entries[0]->time == 0xFFFFFFFF, !known);
        EXPECT_EQ(archive.entries[0]->utctime == 0xFFFFFFFF, !known);
        char line[128];
        ASSERT_EQ(ccf_getfileinfo(archive, 1, line, sizeof line), ccf_ok);
        EXPECT_NE(std::string(line).find(" " + c.shown + " old.txt"), std::string::npos) << line;
        const fs::path target = dir_ / "old.txt";
        // Taken before extraction, so a fresh modification time can be told from a set one.
        const std::time_t before = std::time(nullptr);
        ASSERT_EQ(ccf_extractfile(archive, "old.txt", target.string().c_str()), ccf_ok);
        struct stat st {};
        ASSERT_EQ(::stat(target.string().c_str(), &st), 0);
        if (known) {
            // The known 2002 time is set on the file, far more than a day before now.
            EXPECT_LT(st.st_mtime, before - 86400);
        } else {
            EXPECT_GE(st.st_mtime, before - 5);  // left as written
        }
        ccf_close(archive);
        fs::remove(target);
    }
}

// The program reads its own file without changing it, whatever its form:
// no rewrite is prepared, no file appears beside it, and closing writes nothing.
TEST_F(ArchiveReading, AReadOnlyOpenOfAnOlderFormLeavesTheFileAlone) {
    for (const FormCase& c : form_cases) {
        SCOPED_TRACE(c.what);
        std::vector<Member> members = sample_members(c);
        // Built with a CRC trailer, in every form.
        const Bytes bytes = build_archive(c.form, Bytes(3000, 'h'), members, true).bytes;
        const std::string path = write_archive("setup.exe", bytes);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        {
            CCompressFile archive;
            archive.readonly = 1;
            ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
            // Even the two older forms, which a normal open marks modified, stay unmodified here.
            EXPECT_EQ(archive.modified, 0);
            Bytes out(members[1].data.size());
            // Lower-case "manual.htm" reaches "Manual.htm".
            EXPECT_EQ(ccf_extractfiletomemory(archive, "manual.htm", out.data(), static_cast<std::uint32_t>(out.size())),
                      ccf_ok);
            EXPECT_EQ(ccf_close(archive), ccf_ok);
            // A second open after close must succeed, and the destructor at the end of the scope
            // closes it.
            ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
        }  // destruction closes too
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        // The same inode shows the file was not replaced by a rewritten copy.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(read_bytes(path), bytes);
        EXPECT_EQ(names_in_dir(), std::set<std::string>{"setup.exe"});
        EXPECT_TRUE(captured_boxes().empty());
    }
}

TEST_F(ArchiveReading, ClosingACurrentArchiveWritesNothing) {
    const Built built = build_archive(Form::tecmp4, Bytes(100, 'h'), {stored_member("x", text_bytes(50, 1))}, true);
    const std::string path = write_archive("a.exe", built.bytes);
    RecordingArchive archive;
    ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
    // The CRC trailer is found.
    EXPECT_EQ(archive.hascrctrailer, 1);
    EXPECT_EQ(ccf_close(archive), ccf_ok);
    EXPECT_EQ(archive.isopen, 0);
    EXPECT_FALSE(archive.entries[0]);
    // Open and close together record three events (start, progress at 100% and end), though
    // nothing is written.
    ASSERT_EQ(archive.events.size(), 3u);
    EXPECT_EQ(archive.events[0].kind, 's');
    EXPECT_EQ(archive.events[1].kind, 'p');
    EXPECT_EQ(archive.events[1].percent, 100);
    EXPECT_EQ(archive.events[2].kind, 'e');
    // The bytes are unchanged and no temporary file remains.
    EXPECT_EQ(read_bytes(path), built.bytes);
    EXPECT_EQ(names_in_dir(), std::set<std::string>{"a.exe"});
}

}  // namespace
}  // namespace archive_test
