// The packer against independent lh5 tools: lhasa decodes our streams, and
// jlha's encoder makes no smaller ones on the same inputs.
#include <gtest/gtest.h>

#include <cstdio>

#include "packer.h"
#include "packer_test_support.h"

namespace {

struct CorpusFile {
    std::string name;
    std::string path;
    Bytes data;
};

// Text, a real program, a FAT12 diskette with files in it, and small and noisy inputs.
class PeerCorpus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = temp_dir();
        auto add = [](const std::string& name, const Bytes& data) {
            const std::string path = dir_ + "/" + name;
            write_file(path, data);
            files_.push_back({name, path, data});
        };
        add("prose.txt", text_bytes(300000, 1));
        Bytes program = read_file("/proc/self/exe");
        program.resize(std::min<std::size_t>(program.size(), 3000000));
        add("program.bin", program);
        Bytes part(program.begin(), program.begin() + std::min<std::size_t>(program.size(), 400000));
        write_file(dir_ + "/PROG.BIN", part);
        write_file(dir_ + "/README.TXT", text_bytes(60000, 2));
        add("diskette.img", fat_diskette(dir_, {dir_ + "/PROG.BIN", dir_ + "/README.TXT"}));
        add("tiny.txt", text_bytes(100, 3));
        add("small.bin", Bytes(part.begin(), part.begin() + 5000));
        add("noise.bin", random_bytes(20000, 4));
        add("skewed.bin", skewed_bytes(100000, 5));
        // Ends in a stretch of zeros: a last block whose symbols take no bits.
        Bytes zerotail = text_bytes(1 << 20, 6);
        zerotail.resize(zerotail.size() + 1664 * 256, 0);
        add("zero-tail.bin", zerotail);
    }
    static void TearDownTestSuite() {
        run("rm -rf '" + dir_ + "'");
        files_.clear();
    }
    static std::string dir_;
    static std::vector<CorpusFile> files_;
};
std::string PeerCorpus::dir_;
std::vector<CorpusFile> PeerCorpus::files_;

const struct {
    const char* name;
    PckLevel level;
} levels[] = {{"normal", PckLevel::normal}, {"best", PckLevel::best}};

TEST_F(PeerCorpus, LhasaDecodesOurStreamsWithTheRightCrc) {
    ASSERT_EQ(run("lhasa 2>&1 | grep -q usage"), 0) << "lhasa is not installed (Debian package lhasa)";
    for (const auto& l : levels) {
        for (const auto& f : files_) {
            SCOPED_TRACE(f.name + " at level " + l.name);
            const Bytes stream = pck_compresslh5(f.data.data(), f.data.size(), {}, l.level);
            const std::string archive = dir_ + "/" + f.name + ".lzh";
            write_file(archive, lzh_archive(f.data, stream, "member.dat"));
            EXPECT_EQ(run("lhasa t '" + archive + "' >/dev/null 2>&1"), 0) << "lhasa t refused " << archive;
            std::string printed;
            EXPECT_EQ(run("lhasa pq '" + archive + "'", &printed), 0);
            EXPECT_TRUE(printed == std::string(f.data.begin(), f.data.end())) << "lhasa p differs";
        }
    }
}

TEST_F(PeerCorpus, JlhaExtractsOurStreamsAtBothLevels) {
    // One archive of the whole corpus per level, extracted by jlha's own
    // decoder in one run; every member must come back as it went in.
    ASSERT_EQ(run("command -v jlha >/dev/null"), 0) << "jlha is not installed (Debian package jlha-utils)";
    for (const auto& l : levels) {
        SCOPED_TRACE(l.name);
        Bytes archive;
        for (const auto& f : files_) {
            Bytes member = lzh_archive(f.data, pck_compresslh5(f.data.data(), f.data.size(), {}, l.level), f.name);
            member.pop_back();  // the end mark comes once, after the last member
            archive.insert(archive.end(), member.begin(), member.end());
        }
        archive.push_back(0);
        const std::string out = dir_ + "/jlha-" + l.name;
        ASSERT_EQ(run("mkdir '" + out + "'"), 0);
        write_file(out + "/corpus.lzh", archive);
        std::string said;
        EXPECT_EQ(run("cd '" + out + "' && jlha x corpus.lzh 2>&1", &said), 0) << said;
        for (const auto& f : files_) EXPECT_TRUE(read_file(out + "/" + f.name) == f.data) << f.name << ": " << said;
    }
}

TEST_F(PeerCorpus, LhasaDecodesManySmallStreams) {
    // One archive of 120 members of mixed kinds and sizes, tested by lhasa in one run.
    Bytes archive;
    for (std::uint32_t i = 0; i < 120; ++i) {
        const std::size_t size = (i * 7919u) % 12000;
        const Bytes data = i % 3 == 0 ? text_bytes(size, i) : i % 3 == 1 ? skewed_bytes(size, i) : Bytes(size, 'z');
        Bytes member = lzh_archive(data, pck_compresslh5(data.data(), data.size()), "m" + std::to_string(i));
        member.pop_back();  // the end mark comes once, after the last member
        archive.insert(archive.end(), member.begin(), member.end());
    }
    archive.push_back(0);
    const std::string path = dir_ + "/many.lzh";
    write_file(path, archive);
    std::string listing;
    EXPECT_EQ(run("lhasa t '" + path + "' 2>&1", &listing), 0) << listing;
    EXPECT_EQ(listing.find("CRC error"), std::string::npos);
    std::size_t tested = 0;
    for (auto at = listing.find("Tested"); at != std::string::npos; at = listing.find("Tested", at + 1)) ++tested;
    EXPECT_EQ(tested, 120u) << "lhasa must have tested every member";
}

TEST_F(PeerCorpus, LhasaNoticesADamagedStream) {
    // The wrapper's check is real: one flipped bit in the stream makes lhasa fail.
    const auto& f = files_[0];
    Bytes stream = pck_compresslh5(f.data.data(), f.data.size());
    stream[stream.size() / 2] ^= 0x08;
    const std::string archive = dir_ + "/damaged.lzh";
    write_file(archive, lzh_archive(f.data, stream, "member.dat"));
    EXPECT_NE(run("lhasa t '" + archive + "' >/dev/null 2>&1"), 0);
}

TEST_F(PeerCorpus, NoLargerThanJlhaLh5) {
#ifndef QUILLON_HAVE_JLHA
    GTEST_SKIP() << "javac or jlha's library was missing when the build was configured";
#endif
    std::vector<std::string> paths;
    for (const auto& f : files_) paths.push_back(f.path);
    const std::vector<std::size_t> jlha = jlha_lh5_sizes(paths, dir_);
    ASSERT_EQ(jlha.size(), files_.size());
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const auto& f = files_[i];
        const std::size_t ours = pck_compresslh5(f.data.data(), f.data.size()).size();
        std::printf("%-14s %9zu bytes: packer %9zu, jlha -lh5- %9zu\n", f.name.c_str(), f.data.size(), ours,
                    jlha[i]);
        EXPECT_LE(ours, jlha[i]) << f.name;
    }
}

TEST_F(PeerCorpus, EngineDecodesEveryBlockOfTheCorpus) {
    for (const auto& f : files_) {
        SCOPED_TRACE(f.name);
        const Bytes block = pck_makeblock(f.data.data(), f.data.size());
        Bytes out;
        int result = -1;
        ASSERT_TRUE(engine_decode(block, f.data.size(), out, result)) << "result " << result;
        EXPECT_TRUE(out == f.data);
    }
}

}  // namespace
