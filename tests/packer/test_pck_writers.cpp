// The block framer and the writers of archives and setup images, byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "packer.h"
#include "packer_test_support.h"

namespace {

// ---- Blocks ----------------------------------------------------------------

struct BlockCase {
    const char* name;
    Bytes data;
    // This is the method byte the framer must choose. The test body treats 2 as a payload that is
    // the data itself and 3 as a compressed payload.
    int method;
};

// gtest calls this to print a parameter. Printing only the name keeps a failure message from
// dumping the whole data buffer.
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class Blocks : public ::testing::TestWithParam<BlockCase> {};

// Checks the block layout: a 17-byte header, then the payload. The header holds the method byte at
// offset 0, then four little-endian 32-bit words: the data's CRC-32 at 1, the data size at 5, the
// payload's CRC-32 at 9 and the payload size at 13.
TEST_P(Blocks, HeaderFieldsDescribeDataAndPayload) {
    const auto& c = GetParam();
    const Bytes block = pck_makeblock(c.data.data(), c.data.size());
    ASSERT_GE(block.size(), 17u);
    const Bytes payload(block.begin() + 17, block.end());
    EXPECT_EQ(block[0], c.method);
    EXPECT_EQ(le32(block, 1), crc32_of(c.data));
    EXPECT_EQ(le32(block, 5), c.data.size());
    EXPECT_EQ(le32(block, 9), crc32_of(payload));
    EXPECT_EQ(le32(block, 13), payload.size());
    // A stored block must carry the data unchanged. A compressed block must be strictly smaller
    // than its data, so choosing method 3 without any gain fails here.
    if (c.method == 2) {
        EXPECT_TRUE(payload == c.data);
    } else {
        EXPECT_LT(payload.size(), c.data.size());
    }
    // The engine gets the expected size and must return the data byte for byte. This ties the
    // header checks to a payload that really decodes.
    Bytes out;
    int result = -1;
    ASSERT_TRUE(engine_decode(block, c.data.size(), out, result)) << "result " << result;
    EXPECT_TRUE(out == c.data);
}

// Empty, one-byte and noise inputs are stored, while text and zeros are compressed. The last
// argument turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(Cases, Blocks,
                         ::testing::Values(BlockCase{"empty_is_stored", {}, 2},
                                           BlockCase{"one_byte_is_stored", {'x'}, 2},
                                           BlockCase{"noise_is_stored", random_bytes(30000, 1), 2},
                                           BlockCase{"text_is_compressed", text_bytes(30000, 2), 3},
                                           BlockCase{"zeros_are_compressed", Bytes(18432, 0), 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Archive times -----------------------------------------------------------

// ---- Archives ----------------------------------------------------------------

struct ParsedRecord {
    std::string name;
    // The field order matches the eight little-endian 32-bit words that follow each name in a
    // directory record.
    std::uint32_t time, utctime, attributes, size, compressed, offset, crc, payloadcrc;
};

// Reads a "TeCMP4" archive written by pck_makearchive, checking its frame.
std::vector<ParsedRecord> parse_archive(const Bytes& file, bool crctrailer, std::uint32_t& prefix) {
    // A file may end in a 10-byte CRC trailer: "TeCRCL", then at end-4 the CRC-32 of every byte
    // before the trailer. The 14-byte trailer comes before that: "TeCMP4", the prefix length at
    // end-8 and the directory offset at end-4.
    std::size_t end = file.size();
    if (crctrailer) {
        EXPECT_EQ(std::memcmp(&file[end - 10], "TeCRCL", 6), 0);
        EXPECT_EQ(le32(file, end - 4), crc32_of(Bytes(file.begin(), file.end() - 10)));
        end -= 10;
    }
    EXPECT_EQ(std::memcmp(&file[end - 14], "TeCMP4", 6), 0);
    prefix = le32(file, end - 8);
    std::size_t at = le32(file, end - 4);
    std::vector<ParsedRecord> records;
    // Each record is a 2-byte little-endian name length, the name, and eight 32-bit fields, so 34
    // bytes plus the name. For example, "noise.bin" gives n = 9 and a 43-byte record. Records are
    // read until the 14-byte trailer.
    while (at < end - 14) {
        ParsedRecord r;
        const std::size_t n = file[at] | (file[at + 1] << 8);
        r.name.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 2),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 2 + n));
        at += 2 + n;
        std::uint32_t* fields[] = {&r.time, &r.utctime, &r.attributes, &r.size, &r.compressed,
                                   &r.offset, &r.crc, &r.payloadcrc};
        for (auto* f : fields) {
            *f = le32(file, at);
            at += 4;
        }
        records.push_back(r);
    }
    // A last record that runs into the trailer leaves at past end - 14, and the check fails here.
    EXPECT_EQ(at, end - 14) << "the directory must end at the trailer";
    return records;
}

class Archives : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(Archives, LayoutRecordsAndBlocks) {
    // Combine below gives all four pairings of a host prefix and a CRC trailer.
    const auto [withhost, crctrailer] = GetParam();
    const Bytes host = withhost ? random_bytes(3000, 77) : Bytes{};
    // Member 1 has no data, and its other fields stay as PckMember leaves them. They are compared
    // as they are, so whatever defaults PckMember has must survive the round trip.
    std::vector<PckMember> members(3);
    members[0].name = "diskbldr.img";
    members[0].data = Bytes(50000, 0xF6);
    members[0].time = 0x172F26C0;
    members[0].utctime = 0x172F26C0 + 18000;
    members[1].name = "Empty.TXT";
    members[2].name = "noise.bin";
    members[2].data = random_bytes(4000, 5);
    members[2].attributes = 0x21;

    Bytes file;
    std::string error;
    ASSERT_TRUE(pck_makearchive(host, members, crctrailer, file, error)) << error;
    ASSERT_TRUE(std::equal(host.begin(), host.end(), file.begin())) << "host bytes come first, untouched";
    std::uint32_t prefix = 0;
    const auto records = parse_archive(file, crctrailer, prefix);
    EXPECT_EQ(prefix, host.size());
    ASSERT_EQ(records.size(), members.size());
    // The first block starts right after the host bytes. Each later block starts where the
    // previous one ended, so the expected offset grows by 17 plus the compressed size.
    std::uint32_t expectedoffset = prefix;
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(members[i].name);
        const auto& r = records[i];
        EXPECT_EQ(r.name, members[i].name);
        EXPECT_EQ(r.time, members[i].time);
        EXPECT_EQ(r.utctime, members[i].utctime);
        EXPECT_EQ(r.attributes, members[i].attributes);
        EXPECT_EQ(r.size, members[i].data.size());
        EXPECT_EQ(r.crc, crc32_of(members[i].data));
        EXPECT_EQ(r.offset, expectedoffset) << "blocks back to back in directory order";
        // The block is cut from the file using only the directory's offset and compressed size.
        // Its header must repeat the record's CRCs and sizes.
        const Bytes block(file.begin() + r.offset, file.begin() + r.offset + 17 + r.compressed);
        expectedoffset += 17 + r.compressed;
        EXPECT_EQ(le32(block, 1), r.crc);
        EXPECT_EQ(le32(block, 5), r.size);
        EXPECT_EQ(le32(block, 9), r.payloadcrc);
        EXPECT_EQ(le32(block, 13), r.compressed);
        Bytes out;
        int result = -1;
        ASSERT_TRUE(engine_decode(block, r.size, out, result)) << "result " << result;
        EXPECT_TRUE(out == members[i].data);
    }
    const std::size_t trailers = 14 + (crctrailer ? 10 : 0);
    // Each record is 34 bytes plus its name: "diskbldr.img" is 12 bytes, and "Empty.TXT" and
    // "noise.bin" are 9 each.
    const std::size_t directory = (34 + 12) + (34 + 9) + (34 + 9);
    // Host, blocks, directory and trailers must add up to the whole file, with no gap between
    // them.
    EXPECT_EQ(file.size(), expectedoffset + directory + trailers) << "directory directly after the last block";
}

INSTANTIATE_TEST_SUITE_P(HostAndCrc, Archives, ::testing::Combine(::testing::Bool(), ::testing::Bool()));

// A default member's name is refused with a message that mentions the name, and the output is
// emptied even though it held three bytes. The limit sits between 32767 bytes, which pass, and
// 32768, which fail.
TEST(ArchivesRefused, BadNamesAreRefusedWithAMessage) {
    std::vector<PckMember> members(1);
    Bytes file = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(pck_makearchive({}, members, false, file, error));
    EXPECT_NE(error.find("name"), std::string::npos);
    EXPECT_TRUE(file.empty());
    members[0].name.assign(32768, 'a');
    EXPECT_FALSE(pck_makearchive({}, members, false, file, error));
    members[0].name.assign(32767, 'a');
    EXPECT_TRUE(pck_makearchive({}, members, false, file, error)) << error;
}

TEST(ArchivesRefused, NoMembersIsAnEmptyArchive) {
    Bytes file;
    std::string error;
    // With no members, the host "MZ" is followed by the trailer alone. Both the prefix and the
    // directory offset are 2, which points at the trailer, so the directory is empty.
    ASSERT_TRUE(pck_makearchive(Bytes{'M', 'Z'}, {}, false, file, error));
    const Bytes expected = {'M', 'Z', 'T', 'e', 'C', 'M', 'P', '4', 2, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_TRUE(file == expected);
}

// ---- Setup images --------------------------------------------------------------

// A diskette whose tracks differ in kind: boot sector and FAT-like tables, text,
// noise (stored), zeros.
Bytes sample_diskette() {
    // The disk is zeros apart from 0x55 0xAA at bytes 510 and 511, 200000 bytes of text from
    // sector 33, and noise filling tracks 40 and 41.
    Bytes disk(pck_disksize, 0);
    disk[510] = 0x55;
    disk[511] = 0xAA;
    const Bytes text = text_bytes(200000, 4);
    std::copy(text.begin(), text.end(), disk.begin() + 33 * 512);
    const Bytes noise = random_bytes(pck_tracksize * 2, 6);
    std::copy(noise.begin(), noise.end(), disk.begin() + 40 * pck_tracksize);
    return disk;
}

TEST(SetupImages, LayoutAndRoundTrip) {
    const Bytes disk = sample_diskette();
    Bytes image;
    std::string error;
    ASSERT_TRUE(pck_makeimage(disk.data(), disk.size(), image, error)) << error;
    // The image is "TeCompDisk", then for each track a 32-bit length and a block, then the CRC-32
    // of the whole disk.
    ASSERT_EQ(std::memcmp(image.data(), "TeCompDisk", 10), 0);
    std::size_t at = 10;
    for (std::size_t c = 0; c < pck_trackcount; ++c) {
        SCOPED_TRACE("track " + std::to_string(c));
        const std::uint32_t length = le32(image, at);
        at += 4;
        ASSERT_LE(length, pck_maxtrackrecord);
        const Bytes block(image.begin() + at, image.begin() + at + length);
        at += length;
        // Only the two noise tracks are stored. A stored track 40 is its 17-byte header plus the
        // whole track.
        EXPECT_EQ(block[0], (c == 40 || c == 41) ? 2 : 3) << "noise is stored, the rest compressed";
        if (c == 40) {
            EXPECT_EQ(length, 17 + pck_tracksize);
        }
        Bytes out;
        int result = -1;
        ASSERT_TRUE(engine_decode(block, pck_tracksize, out, result)) << "result " << result;
        EXPECT_TRUE(std::equal(out.begin(), out.end(), disk.begin() + c * pck_tracksize));
    }
    // Exactly 4 bytes must remain after the last track, the whole disk's CRC-32.
    ASSERT_EQ(at + 4, image.size()) << "nothing follows the CRC";
    EXPECT_EQ(le32(image, at), crc32_of(disk));

    Bytes back;
    ASSERT_TRUE(pck_readimage(image.data(), image.size(), back, error)) << error;
    EXPECT_TRUE(back == disk);
}

TEST(SetupImages, WrongSizesAreRefused) {
    // Each size other than pck_disksize is refused. The message must contain 1474560, and the
    // one-byte output is emptied.
    for (std::size_t size : {std::size_t{0}, pck_disksize - 1, pck_disksize + 1, std::size_t{737280}}) {
        const Bytes disk(size, 0);
        Bytes image = {9};
        std::string error;
        EXPECT_FALSE(pck_makeimage(disk.data(), disk.size(), image, error)) << size;
        EXPECT_NE(error.find("1474560"), std::string::npos) << error;
        EXPECT_TRUE(image.empty());
    }
}

struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
    const char* message;  // part of the reader's complaint
};

TEST(SetupImages, ReaderNamesTheFault) {
    const Bytes disk = sample_diskette();
    Bytes image;
    std::string error;
    ASSERT_TRUE(pck_makeimage(disk.data(), disk.size(), image, error));
    // This is track 0's block length, read from the first length field after the 10-byte
    // signature. It aims the payload flip below.
    const std::uint32_t first = le32(image, 10);
    // The payload flip lands after the signature, the 4-byte length and the 17-byte header, about
    // halfway into track 0's block. The oversized case writes 0x4821 (18465) as track 0's length,
    // and the complaint must contain 18464.
    const Damage damages[] = {
        {"signature", [](Bytes& b) { b[3] = 'c'; }, "TeCompDisk"},
        {"payload byte", [&](Bytes& b) { b[14 + 17 + first / 2] ^= 1; }, "track 0: Failed CRC"},
        {"final crc", [](Bytes& b) { b[b.size() - 2] ^= 1; }, "CRC of the tracks"},
        {"truncated", [](Bytes& b) { b.resize(b.size() / 2); }, "ends"},
        {"trailing byte", [](Bytes& b) { b.push_back(0); }, "follow"},
        {"oversized record", [](Bytes& b) { b[10] = 0x21; b[11] = 0x48; b[12] = 0; b[13] = 0; }, "18464"},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        Bytes damaged = image;
        d.apply(damaged);
        Bytes back;
        error.clear();
        EXPECT_FALSE(pck_readimage(damaged.data(), damaged.size(), back, error));
        EXPECT_NE(error.find(d.message), std::string::npos) << error;
        // Every refusal must also leave the output empty.
        EXPECT_TRUE(back.empty());
    }
}

}  // namespace
