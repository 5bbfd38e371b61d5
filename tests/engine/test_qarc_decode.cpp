// qarc decode BLOCK OUT, run as its own process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string qarc = std::string(QUILLON_BINARY_DIR) + "/tools/qarc/qarc";

struct Outcome {
    int status;
    std::string err;
};

// prefix: a command that runs qarc, such as "taskset -c 0 ".
Outcome run(const std::string& args, const fs::path& dir, const std::string& prefix = "") {
    const std::string errfile = (dir / "stderr.txt").string();
    const int raw = std::system((prefix + qarc + " " + args + " 2>'" + errfile + "' >/dev/null").c_str());
    const Bytes err = read_whole_file(errfile);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(err.begin(), err.end())};
}

class QarcDecode : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qarc-decode-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string p(const char* name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(QarcDecode, DecodesEveryMethodToOut) {
    const Bytes original = make_mixed(60000, 50);
    const Bytes payload = literal_payload(original);
    for (const Bytes& block : blocks_of_every_method(original, payload)) {
        write_whole_file(p("block"), block);
        fs::remove(p("out"));
        const Outcome o = run("decode " + p("block") + " " + p("out"), dir_);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(read_whole_file(p("out")), original) << int(block[0]);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);  // block, out, stderr
}

// Outputs of several MiB go out in runs while the block is still being
// decoded, by a second thread where a second core is allowed and inline on
// one core: either way every byte arrives, and a block found bad only at its
// end leaves neither OUT nor a fresh file behind.
TEST_F(QarcDecode, LongOutputsOnOneCoreAndOnAll) {
    const Bytes original = make_mixed(5000000, 51);
    // Every byte an 8-bit literal, in Huffman blocks of up to 65,000 symbols;
    // with 256 codes of one length, a byte's code is the byte itself.
    Lh5Writer literals;
    const Lh5Code bytes = Lh5Code::of(std::vector<int>(256, 8));
    for (std::size_t at = 0; at < original.size(); at += 65000) {
        const std::size_t n = std::min<std::size_t>(65000, original.size() - at);
        literals.block(std::uint16_t(n), Lh5Writer::full_code_length_code(), bytes, Lh5Code::only(0));
        for (std::size_t i = 0; i < n; ++i) literals.bits.put(original[at + i], 8);
    }
    const Bytes lh5 = frame_long(3, original, literals.bits.bytes());
    Bytes bad = lh5;
    bad[1] ^= 1;  // the long form's output CRC
    for (const std::string pin : {"taskset -c 0 ", ""}) {
        SCOPED_TRACE(pin);
        for (const Bytes& block : {lh5, frame_long(2, original, original)}) {  // the short forms: above
            write_whole_file(p("block"), block);
            fs::remove(p("out"));
            const Outcome o = run("decode " + p("block") + " " + p("out"), dir_, pin);
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_TRUE(read_whole_file(p("out")) == original) << int(block[0]);
        }
        write_whole_file(p("block"), bad);
        write_whole_file(p("out"), {'o', 'l', 'd'});
        const Outcome o = run("decode " + p("block") + " " + p("out"), dir_, pin);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "qarc: " + p("block") + ": Failed CRC (4)\n");
        EXPECT_EQ(read_whole_file(p("out")), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);  // block, out, stderr
    }
}

// A FIFO given as OUT takes the bytes in place, in order.
TEST_F(QarcDecode, AFifoTakesTheOutputInPlace) {
    const Bytes original = make_mixed(3000000, 52);
    write_whole_file(p("block"), frame_short(0, original, original));
    ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
    const int reader = std::system(("cat '" + p("fifo") + "' >'" + p("got") + "' &").c_str());
    ASSERT_EQ(reader, 0);
    const Outcome o = run("decode " + p("block") + " " + p("fifo"), dir_);
    EXPECT_EQ(o.status, 0) << o.err;
    // A reader still waiting for a writer (qarc failed early) gets the end.
    const int release = ::open(p("fifo").c_str(), O_WRONLY | O_NONBLOCK);
    if (release >= 0) ::close(release);
    const auto got_size = [&] {
        std::error_code missing;
        const std::uintmax_t size = fs::file_size(p("got"), missing);
        return missing ? 0 : size;
    };
    for (int i = 0; i < 500 && got_size() < original.size(); ++i) ::usleep(10000);
    ::usleep(20000);  // the reader's last write is done once the size is reached; its close follows
    EXPECT_TRUE(read_whole_file(p("got")) == original);
    EXPECT_TRUE(fs::is_fifo(p("fifo")));
}

std::uintmax_t log_size() {
    const fs::path log = qarc + ".err";
    return fs::exists(log) ? fs::file_size(log) : 0;
}

TEST_F(QarcDecode, FailureLeavesNoOutAndSaysWhy) {
    const std::uintmax_t log_before = log_size();
    const Bytes original(30000, 'q');
    Bytes block = frame_long(2, original, original);
    block[1] ^= 1;  // output CRC: found only after everything was written
    write_whole_file(p("block"), block);
    Outcome o = run("decode " + p("block") + " " + p("out"), dir_);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "qarc: " + p("block") + ": Failed CRC (4)\n");
    EXPECT_FALSE(fs::exists(p("out")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // no temporary left

    BitWriter bad;
    bad.put(1, 16);
    bad.put(31, 5);
    write_whole_file(p("block"), frame_long(3, original, bad.bytes()));
    write_whole_file(p("out"), {'o', 'l', 'd'});
    o = run("decode " + p("block") + " " + p("out"), dir_);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "qarc: " + p("block") + ": Bad table (1)\n");
    EXPECT_EQ(read_whole_file(p("out")), (Bytes{'o', 'l', 'd'}));  // an existing OUT is kept as it was
    // The tool's own report only: no error log next to it.
    EXPECT_EQ(log_size(), log_before);
}

// What is not a block's frame at all fails as the engine finds it, and
// leaves no OUT.
TEST_F(QarcDecode, NoFrameFailsWithoutOut) {
    for (const Bytes& block : {Bytes{}, Bytes{1, 'a', 'b', 'c'}, Bytes(40, 7)}) {
        write_whole_file(p("block"), block);
        const Outcome o = run("decode " + p("block") + " " + p("out"), dir_);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "qarc: " + p("block") + ": Failed CRC (4)\n") << block.size();
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // block, stderr
    }
}

TEST_F(QarcDecode, UsageAndMissingInput) {
    Outcome o = run("decode " + p("missing") + " " + p("out"), dir_);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.rfind("qarc: " + p("missing") + ": ", 0), 0u) << o.err;
    EXPECT_FALSE(fs::exists(p("out")));
    o = run("decode onlyone", dir_);
    EXPECT_EQ(o.status, 1);
    const int raw = std::system((qarc + " decode --help | grep -q 'Usage: qarc decode BLOCK OUT'").c_str());
    EXPECT_EQ(raw, 0);
}

}  // namespace
