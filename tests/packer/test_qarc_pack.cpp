// The packing commands of qarc, run as the vendor runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ccompressfile.h"
#include "packer.h"
#include "packer_test_support.h"
#include "platform.h"

namespace {

// Each test gets a fresh temporary directory, which is removed with everything in it afterwards.
class QarcPack : public ::testing::Test {
protected:
    void SetUp() override { dir_ = temp_dir(); }
    void TearDown() override { run("rm -rf '" + dir_ + "'"); }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Runs qarc; returns the exit status; err receives standard error.
    int qarc(const std::string& args, std::string* err = nullptr) const {
        // Standard error is written to a file inside the test directory and deleted right after
        // reading, so a listing() taken before and after a run does not see it. Standard output is
        // discarded.
        const std::string errfile = dir_ + "/.stderr";
        const int status = run("'" + qarc_path() + "' " + args + " 2>'" + errfile + "' >/dev/null");
        const Bytes text = read_file(errfile);
        std::remove(errfile.c_str());
        if (err) err->assign(text.begin(), text.end());
        return status;
    }

    // Returns the names in the directory, "." and ".." included. It returns an empty set if the
    // directory cannot be opened.
    std::set<std::string> listing() const {
        std::set<std::string> names;
        DIR* d = opendir(dir_.c_str());
        while (dirent* e = d ? readdir(d) : nullptr) names.insert(e->d_name);
        if (d) closedir(d);
        return names;
    }

    std::string dir_;
};

// Each case goes through the qarc binary. The method byte and the data size at offset 5 are
// checked before decode must return the file. Text is compressed (3), while noise and the empty
// file are stored (2).
TEST_F(QarcPack, CompressThenDecodeGivesTheFileBack) {
    const struct {
        const char* name;
        Bytes data;
        int method;
    } cases[] = {{"text", text_bytes(100000, 1), 3}, {"noise", random_bytes(10000, 2), 2}, {"empty", {}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path(c.name), c.data);
        ASSERT_EQ(qarc("compress " + path(c.name) + " " + path("block")), 0);
        const Bytes block = read_file(path("block"));
        ASSERT_GE(block.size(), 17u);
        EXPECT_EQ(block[0], c.method);
        EXPECT_EQ(le32(block, 5), c.data.size());
        ASSERT_EQ(qarc("decode " + path("block") + " " + path("back")), 0);
        EXPECT_TRUE(read_file(path("back")) == c.data);
    }
}

TEST_F(QarcPack, MkimageThenUnimageGivesTheDisketteBack) {
    write_file(path("README.TXT"), text_bytes(150000, 3));
    write_file(path("DATA.BIN"), random_bytes(100000, 4));
    const Bytes disk = fat_diskette(dir_, {path("README.TXT"), path("DATA.BIN")});
    ASSERT_EQ(disk.size(), pck_disksize);
    // The image must keep the "TeCompDisk" signature and be under a third of the diskette's size.
    // unimage must then rebuild the diskette returned by fat_diskette.
    ASSERT_EQ(qarc("mkimage " + path("fat.img") + " " + path("setup.img")), 0);
    const Bytes image = read_file(path("setup.img"));
    EXPECT_EQ(std::memcmp(image.data(), "TeCompDisk", 10), 0);
    EXPECT_LT(image.size(), disk.size() / 3);
    ASSERT_EQ(qarc("unimage " + path("setup.img") + " " + path("back.img")), 0);
    EXPECT_TRUE(read_file(path("back.img")) == disk);
}

TEST_F(QarcPack, FailuresLeaveNoOutputAndNoTemporaryFile) {
    write_file(path("small.img"), Bytes(737280, 0));
    write_file(path("input.txt"), text_bytes(5000, 5));
    Bytes image;
    std::string error;
    // This is an image of a 0xE5-filled disk whose last byte, part of the final CRC, is flipped.
    const Bytes disk(pck_disksize, 0xE5);
    ASSERT_TRUE(pck_makeimage(disk.data(), disk.size(), image, error));
    image[image.size() - 1] ^= 0xFF;
    write_file(path("damaged.img"), image);
    // Track 5 decodes to 18,000 bytes, and the final CRC is that of the disk
    // with the missing tail as zeros: only the track's length tells.
    Bytes padded = text_bytes(pck_disksize, 6);
    // short.img leaves out the last 432 bytes of track 5 (18432 - 18000). Zeroing them here makes
    // crc32_of(padded) the CRC of a disk whose short track is padded with zeros, so that CRC still
    // agrees.
    std::fill(padded.begin() + 6 * pck_tracksize - 432, padded.begin() + 6 * pck_tracksize, 0);
    // The image is built by hand in the image layout: the signature, then a length and a block for
    // each track, with track 5 framed from only 18000 bytes.
    Bytes short_track = {'T', 'e', 'C', 'o', 'm', 'p', 'D', 'i', 's', 'k'};
    const auto put32 = [&](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) short_track.push_back(std::uint8_t(v >> shift));
    };
    for (std::size_t c = 0; c < pck_trackcount; ++c) {
        const Bytes block = pck_makeblock(padded.data() + c * pck_tracksize, c == 5 ? 18000 : pck_tracksize);
        put32(std::uint32_t(block.size()));
        short_track.insert(short_track.end(), block.begin(), block.end());
    }
    put32(crc32_of(padded));
    write_file(path("short.img"), short_track);
    const Bytes keep = {'k', 'e', 'e', 'p'};

    // Every case must exit with status 1 and print an error that starts with "qarc: " and contains
    // the given text. The directory listing must not change, and where out is "kept" that file
    // must still hold "keep".
    const struct {
        std::string args;
        const char* message;
        const char* out;  // must stay as it was (absent, or "keep")
    } cases[] = {
        {"mkimage " + path("small.img") + " " + path("out"), "exactly 1474560 bytes", "out"},
        {"unimage " + path("damaged.img") + " " + path("kept"), "CRC of the tracks", "kept"},
        {"unimage " + path("input.txt") + " " + path("out"), "TeCompDisk", "out"},
        {"unimage " + path("short.img") + " " + path("kept"), "decodes to 18000 bytes instead of 18432", "kept"},
        {"compress " + path("missing") + " " + path("out"), "cannot open", "out"},
        {"compress " + path("input.txt"), "needs IN and OUT", "out"},
        {"compress --best " + path("input.txt"), "needs IN and OUT", "out"},
        {"mkimage --best " + path("small.img") + " " + path("out"), "exactly 1474560 bytes", "out"},
        {"create " + path("kept") + " " + path("input.txt") + " " + path("kept"), "refusing to overwrite", "kept"},
        {"create " + path("kept") + " --host " + path("kept") + " " + path("input.txt"), "refusing to overwrite",
         "kept"},
        {"create " + path("out") + " " + path("input.txt") + " --name INPUT.TXT " + path("small.img"),
         "two members", "out"},
        {"create " + path("out") + " --crc-trailer", "at least one FILE", "out"},
        {"create " + path("out") + " --bogus " + path("input.txt"), "unknown option", "out"},
        {"create " + path("out") + " " + path("input.txt") + " --name", "--name needs", "out"},
        {"compress " + path("input.txt") + " " + dir_ + "/no/such/dir/out", "cannot", "out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // "kept" is rewritten before each case, so a case that damaged it would not spoil the next
        // one.
        write_file(path("kept"), keep);
        // The listing is taken after "kept" is written, so any new output or temporary file
        // changes it.
        const auto before = listing();
        std::string err;
        EXPECT_EQ(qarc(c.args, &err), 1);
        EXPECT_EQ(err.rfind("qarc: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(listing(), before) << "no output and no temporary file may be left";
        if (std::string(c.out) == "kept") {
            EXPECT_TRUE(read_file(path("kept")) == keep) << "an existing OUT stays as it was";
        }
    }
}

// A signal that ends qarc mid-output (here the file size limit's, which
// arrives at a known byte) removes the fresh file before the process ends.
TEST_F(QarcPack, ATerminatingSignalTakesTheFreshFileWithIt) {
    // This is 1 MiB of noise, far above the 65536-byte file size limit the child gets. Both decode
    // and extract outgrow that limit partway through writing.
    const Bytes data = random_bytes(1 << 20, 7);
    write_file(path("data.bin"), data);
    ASSERT_EQ(qarc("compress " + path("data.bin") + " " + path("data.block")), 0);
    std::vector<std::uint8_t> archive;
    std::string error;
    ASSERT_TRUE(pck_makearchive({}, {PckMember{"big.bin", data}}, false, archive, error)) << error;
    write_file(path("big.arc"), archive);
    // x must be empty after each case, because the second case reuses it.
    run("mkdir '" + path("x") + "'");
    const struct {
        std::vector<std::string> args;
        std::string folder;
    } cases[] = {
        {{"decode", path("data.block"), path("x/back.bin")}, path("x")},
        {{"extract", path("big.arc"), "-C", path("x")}, path("x")},
    };
    const std::string program = qarc_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // Flushing before fork keeps any buffered output from being written twice, once by each
        // process.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            // A write past 65536 bytes raises SIGXFSZ, whose default action ends the process. The
            // zero core limit keeps that ending from writing a core file.
            const rlimit size{65536, 65536};
            const rlimit core{0, 0};
            ::setrlimit(RLIMIT_FSIZE, &size);
            ::setrlimit(RLIMIT_CORE, &core);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must have been killed by SIGXFSZ, not have exited on its own.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        DIR* d = opendir(c.folder.c_str());
        std::set<std::string> left;
        while (dirent* e = d ? readdir(d) : nullptr) left.insert(e->d_name);
        if (d) closedir(d);
        // Only "." and ".." may remain in the output folder.
        EXPECT_EQ(left, (std::set<std::string>{".", ".."})) << "a fresh file was left";
    }
}

// --best gives what the packer's strongest level gives, for compress,
// mkimage and create, and it decodes like the default.
TEST_F(QarcPack, BestIsThePackersStrongestLevel) {
    // For each command, qarc's output must equal the library's output byte for byte at the same
    // level. On this text, best must be strictly smaller than normal.
    const Bytes text = text_bytes(300000, 6);
    write_file(path("text"), text);
    ASSERT_EQ(qarc("compress " + path("text") + " " + path("normal.blk")), 0);
    ASSERT_EQ(qarc("compress --best " + path("text") + " " + path("best.blk")), 0);
    const Bytes normal = read_file(path("normal.blk"));
    const Bytes best = read_file(path("best.blk"));
    EXPECT_TRUE(normal == pck_makeblock(text.data(), text.size()));
    EXPECT_TRUE(best == pck_makeblock(text.data(), text.size(), {}, PckLevel::best));
    EXPECT_LT(best.size(), normal.size());
    ASSERT_EQ(qarc("decode " + path("best.blk") + " " + path("back")), 0);
    EXPECT_TRUE(read_file(path("back")) == text);

    write_file(path("README.TXT"), text);
    const Bytes disk = fat_diskette(dir_, {path("README.TXT")});
    // mkimage --best must give exactly the image that pck_makeimage makes at PckLevel::best from
    // the same diskette.
    ASSERT_EQ(qarc("mkimage --best " + path("fat.img") + " " + path("setup.img")), 0);
    Bytes image;
    std::string error;
    ASSERT_TRUE(pck_makeimage(disk.data(), disk.size(), image, error, {}, PckLevel::best)) << error;
    EXPECT_TRUE(read_file(path("setup.img")) == image);

    ASSERT_EQ(qarc("create " + path("normal.arc") + " " + path("text")), 0);
    ASSERT_EQ(qarc("create " + path("best.arc") + " --best " + path("text")), 0);
    EXPECT_LT(read_file(path("best.arc")).size(), read_file(path("normal.arc")).size());
    // Extracting the one member named "text" checks that a best-level archive decodes.
    ASSERT_EQ(qarc("extract " + path("best.arc") + " -C " + path("x") + " text"), 0);
    EXPECT_TRUE(read_file(path("x/text")) == text);
}

// For each command, --help must exit with 0 and write text starting with "Usage: qarc " and the
// command name to standard output.
TEST_F(QarcPack, EveryCommandExplainsItself) {
    for (const char* command : {"create", "mkimage", "compress", "unimage"}) {
        const std::string out = path("help.txt");
        EXPECT_EQ(run("'" + qarc_path() + "' " + command + " --help >'" + out + "'"), 0) << command;
        const Bytes text = read_file(out);
        EXPECT_EQ(std::string(text.begin(), text.end()).rfind(std::string("Usage: qarc ") + command, 0), 0u);
    }
}

// What `qarc create` writes, opened by the setup program's own archive reader.
class QarcCreate : public QarcPack, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

// The host is the first 200000 bytes of the running test program. When present, it must open the
// output unchanged.
TEST_P(QarcCreate, TheArchiveReaderFindsEveryMember) {
    const auto [withhost, crctrailer] = GetParam();
    const Bytes host = read_file("/proc/self/exe");
    write_file(path("host.exe"), Bytes(host.begin(), host.begin() + 200000));
    struct Input {
        std::string file, member, touch;
        Bytes data;
    };
    // Each input has a file name, a member name and a modification time. --name is passed only
    // where the two names differ; for example, setup.img is stored as diskbldr.img.
    const std::vector<Input> inputs = {
        {"setup.img", "diskbldr.img", "2002-04-29 22:08:00", text_bytes(80000, 7)},
        {"manual.pdf", "Manual.PDF", "1995-06-15 08:30:12", random_bytes(20000, 8)},
        {"empty.txt", "empty.txt", "2024-02-29 23:59:59", {}},
    };
    std::string args = "create " + path("out.exe");
    if (withhost) args += " --host " + path("host.exe");
    if (crctrailer) args += " --crc-trailer";
    for (const auto& in : inputs) {
        write_file(path(in.file), in.data);
        // touch -d sets the modification time that qarc stores as the member's time.
        ASSERT_EQ(run("touch -d '" + in.touch + "' '" + path(in.file) + "'"), 0);
        args += (in.member != in.file ? " --name " + in.member : std::string()) + " " + path(in.file);
    }
    std::string err;
    ASSERT_EQ(qarc(args, &err), 0) << err;

    const Bytes file = read_file(path("out.exe"));
    if (withhost) {
        ASSERT_TRUE(std::equal(host.begin(), host.begin() + 200000, file.begin()));
    }
    if (crctrailer) {
        EXPECT_EQ(std::memcmp(&file[file.size() - 10], "TeCRCL", 6), 0);
        EXPECT_EQ(le32(file, file.size() - 4), crc32_of(Bytes(file.begin(), file.end() - 10)));
    }

    CCompressFile archive;
    archive.reporterrors = 0;
    ASSERT_EQ(ccf_open(archive, path("out.exe").c_str(), CcfOpenMode::existing), ccf_ok);
    // The reader must see the host as a prefix of exactly its size, or no prefix at all, and a CRC
    // trailer only when one was asked for.
    EXPECT_EQ(archive.prefixlength, withhost ? 200000u : 0u);
    EXPECT_EQ(archive.hascrctrailer != 0, crctrailer);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i].member);
        const CCompressFileEntry* e = archive.entries[i].get();
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->name.get(), inputs[i].member.c_str());
        EXPECT_EQ(e->originalsize, inputs[i].data.size());
        // Every member written by create is expected to carry attributes 0x20.
        EXPECT_EQ(e->attributes, 0x20u);
        int y, mo, d, h, mi, s;
        ASSERT_EQ(std::sscanf(inputs[i].touch.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6);
        // The stored time must equal ccf_timefromdate of the same date that was given to touch.
        EXPECT_EQ(e->time, ccf_timefromdate(y, mo, d, h, mi, s));
        // The buffer is one byte longer than the member and is trimmed back after extraction, so
        // even the empty member gets a one-byte buffer.
        Bytes out(inputs[i].data.size() + 1);
        ASSERT_EQ(ccf_extractfiletomemory(archive, inputs[i].member.c_str(), out.data(),
                                          static_cast<std::uint32_t>(out.size())),
                  ccf_ok);
        out.resize(inputs[i].data.size());
        EXPECT_TRUE(out == inputs[i].data);
    }
    // The entry after the last member is null, so the reader found exactly three members.
    EXPECT_EQ(archive.entries[inputs.size()].get(), nullptr);
    ccf_close(archive);
    // The bytes read before ccf_open are compared with the file after ccf_close.
    EXPECT_TRUE(read_file(path("out.exe")) == file) << "a current-form archive is not rewritten on close";
}

// The whole road: diskette -> setup image -> archive with a manual -> list,
// test, extract -> setup image -> diskette, all through qarc.
TEST_P(QarcCreate, ListTestAndExtractShowWhatCreateWrote) {
    const auto [withhost, crctrailer] = GetParam();
    write_file(path("README.TXT"), text_bytes(90000, 11));
    const Bytes disk = fat_diskette(dir_, {path("README.TXT")});
    ASSERT_EQ(qarc("mkimage " + path("fat.img") + " " + path("setup.img")), 0);
    const Bytes manual = text_bytes(40000, 12);
    write_file(path("getting.htm"), manual);
    write_file(path("host.exe"), random_bytes(5000, 13));
    // Both files get the same date, so both lines of the listing show 04-29-2002 22:08.
    ASSERT_EQ(run("touch -d '2002-04-29 22:08:00' '" + path("setup.img") + "' '" + path("getting.htm") + "'"), 0);
    std::string args = "create " + path("out.exe");
    if (withhost) args += " --host " + path("host.exe");
    if (crctrailer) args += " --crc-trailer";
    args += " --name diskbldr.img " + path("setup.img") + " " + path("getting.htm");
    ASSERT_EQ(qarc(args), 0);

    std::string listed;
    // list prints one line per member in directory order. Each line holds the original size, the
    // date as MM-DD-YYYY HH:MM and the name.
    ASSERT_EQ(run("'" + qarc_path() + "' list '" + path("out.exe") + "'", &listed), 0);
    const std::size_t imagesize = read_file(path("setup.img")).size();
    const std::size_t firstline = listed.find('\n');
    ASSERT_NE(firstline, std::string::npos) << listed;
    const std::string line1 = listed.substr(0, firstline);
    const std::string line2 = listed.substr(firstline + 1);
    EXPECT_NE(line1.find(std::to_string(imagesize)), std::string::npos) << line1;
    EXPECT_NE(line1.find("04-29-2002 22:08 diskbldr.img"), std::string::npos) << line1;
    EXPECT_NE(line2.find("40000"), std::string::npos) << line2;
    EXPECT_NE(line2.find("04-29-2002 22:08 getting.htm"), std::string::npos) << line2;

    std::string tested;
    EXPECT_EQ(run("'" + qarc_path() + "' test '" + path("out.exe") + "'", &tested), 0);
    // test prints "name: OK" for each member, in directory order, and nothing else.
    EXPECT_EQ(tested, "diskbldr.img: OK\ngetting.htm: OK\n");

    ASSERT_EQ(run("mkdir '" + path("x") + "'"), 0);
    ASSERT_EQ(qarc("extract " + path("out.exe") + " -C " + path("x")), 0);
    EXPECT_TRUE(read_file(path("x/getting.htm")) == manual);
    EXPECT_TRUE(read_file(path("x/diskbldr.img")) == read_file(path("setup.img")));
    // The extracted image goes back through unimage and must give the original diskette.
    ASSERT_EQ(qarc("unimage " + path("x/diskbldr.img") + " " + path("back.img")), 0);
    EXPECT_TRUE(read_file(path("back.img")) == disk);
}

// The two create tests each run with all four pairings of a host prefix and a CRC trailer.
INSTANTIATE_TEST_SUITE_P(HostAndCrc, QarcCreate, ::testing::Combine(::testing::Bool(), ::testing::Bool()));

TEST_F(QarcPack, DirectoryRecordsCarryTheWritersBias) {
    write_file(path("a.txt"), text_bytes(1000, 9));
    ASSERT_EQ(run("touch -d '2010-07-01 12:00:00' '" + path("a.txt") + "'"), 0);
    ASSERT_EQ(qarc("create " + path("out") + " " + path("a.txt")), 0);
    const Bytes file = read_file(path("out"));
    // Without --crc-trailer, the last four bytes of the file are the directory's offset.
    const std::size_t directory = le32(file, file.size() - 4);
    // This byte is the low byte of the first record's name length, 5 for "a.txt".
    ASSERT_EQ(file[directory], 5);
    // The time field follows the 2-byte length and the 5-byte name. utctime is the next word, at
    // directory + 6 + 5.
    const std::uint32_t time = le32(file, directory + 2 + 5);
    EXPECT_EQ(time, ccf_timefromdate(2010, 7, 1, 12, 0, 0));
    // utctime must be the local time plus the platform's timezone bias.
    EXPECT_EQ(le32(file, directory + 6 + 5), time + static_cast<std::uint32_t>(platform::timezone_bias()));
}

}  // namespace
