// The payload archive read the way the setup program reads it: members by
// position and name, the information line's size, extraction to memory, and
// the setup image decoded track by track back to the diskette.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "ccompress.h"
#include "ccompressfile.h"
#include "ccompressfile_internal.h"
#include "ccr.h"

namespace {

// Member names in archive order. Position 1 is the setup image, which the disk build decodes.
const std::vector<std::string> member_names = {
    "diskbldr.img",
    "Quillon Getting Started Manual.htm",
    "Quillon Getting Started Manual.pdf",
    "Quillon Advanced Manual.htm",
    "Quillon Advanced Manual.pdf",
};

constexpr std::size_t track_bytes = 18432;
constexpr std::size_t compressed_track_capacity = 18464;
// 80 tracks of 18432 bytes give 1474560 bytes. compressed_track_capacity allows a record to be 32
// bytes larger than the track it decodes to.
constexpr std::size_t diskette_bytes = 80 * track_bytes;

// On an unreadable file the expectation fails and an empty vector is returned.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string member_file(const std::string& name) { return std::string(PAYLOAD_MEMBER_DIR) + "/" + name; }

// Little-endian: bytes 01 02 00 00 give 513. The top byte is widened before shifting by 24 so that
// a byte of 0x80 or more is not shifted into an int's sign bit.
std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

struct ArchiveFile {
    const char* label;
    const char* path;
    const char* host;  // the bytes in front of the archive; empty: none
};

// The same tests run on the bare archive and on the archive appended to a host program, whose
// bytes are expected in front of it.
const ArchiveFile archive_files[] = {
    {"payload_archive", PAYLOAD_ARCHIVE, ""},
    {"appended_to_a_program", PAYLOAD_HOST_WITH_PAYLOAD, PAYLOAD_HOST},
};

// Lets gtest print a parameter as its label instead of raw bytes.
void PrintTo(const ArchiveFile& file, std::ostream* out) { *out << file.label; }

class PayloadArchive : public ::testing::TestWithParam<ArchiveFile> {
protected:
    void SetUp() override {
        archive.reporterrors = 0;
        ASSERT_EQ(ccf_open(archive, GetParam().path, CcfOpenMode::existing), ccf_ok) << GetParam().path;
    }
    void TearDown() override { ccf_close(archive); }

    // The buffer is exactly the expected size, so a member of a different length must show up as a
    // failure or a mismatch.
    std::vector<std::uint8_t> extract(const std::string& name, std::uint32_t size) {
        std::vector<std::uint8_t> data(size);
        EXPECT_EQ(ccf_extractfiletomemory(archive, name.c_str(), data.data(), size), ccf_ok) << name;
        return data;
    }

    CCompressFile archive;
};

TEST_P(PayloadArchive, HoldsTheFiveMembersInOrderAndNoMore) {
    char text[1024];
    for (std::size_t i = 0; i < member_names.size(); ++i) {
        // Positions are 1-based, and position 6, just past the fifth member, must report
        // ccf_itemnotfound.
        ASSERT_EQ(ccf_getfilename(archive, static_cast<std::int32_t>(i + 1), text, sizeof text), ccf_ok);
        EXPECT_EQ(std::string(text), member_names[i]) << "member " << i + 1;
        // Every member of the payload carries just the archive attribute.
        const CCompressFileEntry* entry = ccf_detail::findbyposition(archive, static_cast<std::int32_t>(i + 1));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->attributes, 0x20u) << member_names[i];
    }
    EXPECT_EQ(ccf_getfilename(archive, 6, text, sizeof text), ccf_itemnotfound);
}

TEST_P(PayloadArchive, InformationLineStartsWithTheOriginalSize) {
    char line[1024];
    for (std::size_t i = 0; i < member_names.size(); ++i) {
        ASSERT_EQ(ccf_getfileinfo(archive, static_cast<std::int32_t>(i + 1), line, sizeof line), ccf_ok);
        const auto expected = read_file(member_file(member_names[i])).size();
        // atol reads the leading decimal number and stops at the first character that is not a
        // digit.
        EXPECT_EQ(std::atol(line), static_cast<long>(expected)) << line;
    }
}

TEST_P(PayloadArchive, EveryMemberExtractsToItsSourceFile) {
    for (const std::string& name : member_names) {
        const auto expected = read_file(member_file(name));
        ASSERT_FALSE(expected.empty()) << name;
        EXPECT_EQ(extract(name, static_cast<std::uint32_t>(expected.size())), expected) << name;
    }
}

// What the disk build does with member 1: 80 length-prefixed track records,
// each decoded to one cylinder, then the CRC-32 of all decoded tracks.
TEST_P(PayloadArchive, SetupImageDecodesToTheDisketteByteForByte) {
    char line[1024];
    ASSERT_EQ(ccf_getfileinfo(archive, 1, line, sizeof line), ccf_ok);
    const long size = std::atol(line);
    // The image is a 10-byte "TeCompDisk" tag, 80 records each made of a 4-byte length and that
    // many compressed bytes, and a 4-byte CRC. So it must be larger than 10 + 320 + 4 = 334 bytes.
    ASSERT_GT(size, 10 + 80 * 4 + 4);
    ASSERT_EQ(ccf_getfilename(archive, 1, line, sizeof line), ccf_ok);
    const auto image = extract(line, static_cast<std::uint32_t>(size));
    ASSERT_EQ(std::string(image.begin(), image.begin() + 10), "TeCompDisk");

    CCompress engine;
    engine.reporterrors = 0;
    std::vector<std::uint8_t> diskette;
    std::vector<std::uint8_t> track(track_bytes);
    std::uint32_t crc = 0;
    ccr_init(crc);
    std::size_t offset = 10;
    for (int cylinder = 0; cylinder < 80; ++cylinder) {
        ASSERT_LE(offset + 4, image.size()) << "cylinder " << cylinder;
        const std::uint32_t length = u32_at(image, offset);
        offset += 4;
        ASSERT_LE(length, compressed_track_capacity) << "cylinder " << cylinder;
        ASSERT_LE(offset + length, image.size()) << "cylinder " << cylinder;
        // Prefilling with 0xA5 makes any byte the decoder leaves unwritten show up as a difference
        // from the diskette.
        std::fill(track.begin(), track.end(), 0xA5);
        ASSERT_EQ(ccm_decompressmemory(engine, image.data() + offset, track.data(), 0,
                                       static_cast<std::int32_t>(length), 0, track_bytes),
                  0)
            << "cylinder " << cylinder;
        offset += length;
        ccr_update(track.data(), track_bytes, crc);
        diskette.insert(diskette.end(), track.begin(), track.end());
    }
    ccr_final(crc);
    // The CRC must be exactly the last four bytes, with nothing after it.
    ASSERT_EQ(offset + 4, image.size()) << "the CRC must end the image";
    EXPECT_EQ(u32_at(image, offset), crc);
    ASSERT_EQ(diskette.size(), diskette_bytes);
    EXPECT_TRUE(diskette == read_file(DISKETTE_IMAGE)) << "decoded tracks differ from the diskette";
}

TEST_P(PayloadArchive, HostBytesStayUntouchedInFront) {
    const auto file = read_file(GetParam().path);
    const std::string host_path = GetParam().host;
    const auto host = host_path.empty() ? std::vector<std::uint8_t>() : read_file(host_path);
    // prefixlength must equal the host's size, which is 0 for the bare archive.
    EXPECT_EQ(archive.prefixlength, host.size());
    ASSERT_GT(file.size(), host.size());
    EXPECT_TRUE(std::equal(host.begin(), host.end(), file.begin())) << "the host's bytes changed";
}

// Names the instances by label, as in Payload/PayloadArchive.Test/payload_archive.
INSTANTIATE_TEST_SUITE_P(Payload, PayloadArchive, ::testing::ValuesIn(archive_files),
                         [](const auto& info) { return std::string(info.param.label); });

// The program with the payload appended still runs and finds the archive at
// its own end.
TEST(PayloadHost, AppendedProgramRunsAndListsItsMembers) {
    // The path is single-quoted for the shell so spaces in it survive. A pclose result of 0 means
    // the program exited with status 0.
    std::FILE* pipe = popen("'" PAYLOAD_HOST_WITH_PAYLOAD "'", "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    EXPECT_EQ(pclose(pipe), 0);
    std::string expected;
    // The lister prints one name per line in archive order, so the whole output must match this
    // exactly.
    for (const std::string& name : member_names) expected += name + "\n";
    EXPECT_EQ(output, expected);
}

}  // namespace
