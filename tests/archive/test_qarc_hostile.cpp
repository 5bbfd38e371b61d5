// qarc against hostile and careless input: archives built to mislead, what
// already stands at the target, outputs that are links or devices, inputs
// too large to read, runs as an unprivileged user. Each command runs under a
// time limit; the decompression bombs also under a memory limit.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "archive_fixture.h"
#include "qarc_run.h"

namespace archive_test {
namespace {

class QarcHostile : public ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        outside_ = root_ / "outside";
        fs::create_directories(outside_);
        write_bytes(outside_ / "victim.txt", Bytes(6, 'v'));
        fs::permissions(outside_ / "victim.txt", fs::perms(0640));
    }

    // Runs qarc with a shell prefix (a memory limit, another user) under a time limit.
    QarcRun qarc(const std::string& arguments, const std::string& prefix = "") {
        return run_qarc(root_, "TZ=EST5; " + prefix + " timeout 60 ", arguments);
    }

    // Everything under dir, one "name kind" per line, in sorted order; the
    // kind is "-" for a file with its size, "@" for a link, "/" for a folder, "|" for a FIFO.
    static std::string tree(const fs::path& dir) {
        std::vector<std::string> lines;
        for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
            const auto status = fs::symlink_status(it->path());
            std::string line = it->path().lexically_relative(dir).string();
            if (fs::is_symlink(status)) {
                line += " @";
            } else if (fs::is_directory(status)) {
                line += " /";
            } else if (fs::is_fifo(status)) {
                line += " |";
            } else {
                line += " -" + std::to_string(fs::file_size(it->path()));
            }
            lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        return text;
    }

    void expect_outside_untouched() {
        EXPECT_EQ(tree(outside_), "victim.txt -6\n");
        EXPECT_EQ(read_bytes(outside_ / "victim.txt"), Bytes(6, 'v'));
        EXPECT_EQ(fs::status(outside_ / "victim.txt").permissions(), fs::perms(0640));
    }

    fs::path outside_;
};

bool running_as_root() { return ::geteuid() == 0; }

// The shell prefix that limits a run's address space. A build with the
// address sanitizer reserves terabytes of shadow memory at start-up, so it
// runs under the time limit alone.
std::string memory_limit() {
#if defined(__SANITIZE_ADDRESS__)
    return "";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return "";
#else
    return "ulimit -v 400000;";
#endif
#else
    return "ulimit -v 400000;";
#endif
}

// A stored member whose payload is damaged: it fails only while decoding.
Member damaged(const std::string& name, const Bytes& data) {
    Member m = stored_member(name, data);
    m.payload[data.size() / 2] ^= 1;
    m.data = data;  // the CRC of the data stays that of the good bytes
    return m;
}

TEST_F(QarcHostile, ExtractTableOfHostileArchives) {
    const Bytes one = text_bytes(300, 1);
    const Bytes two = text_bytes(500, 2);
    struct Case {
        const char* what;
        std::vector<Member> members;
        std::function<void(const fs::path& target)> plant;
        int status;
        std::vector<std::string> errors;  // each must appear on standard error
        std::string after;                // the target folder afterwards
    };
    const std::vector<Case> cases = {
        {"link at the member's name", {stored_member("data.txt", one)},
         [&](const fs::path& t) { fs::create_symlink(outside_ / "victim.txt", t / "data.txt"); }, 0, {},
         "data.txt -300\n"},
        {"link to a folder as the first component", {stored_member("linkdir/planted.txt", one)},
         [&](const fs::path& t) { fs::create_directory_symlink(outside_, t / "linkdir"); }, 1,
         {"linkdir: is not a folder (a link or file stands there)"}, "linkdir @\n"},
        {"link to a folder, then ..", {stored_member("linkdir/../x.txt", one)},
         [&](const fs::path& t) { fs::create_directory_symlink(outside_, t / "linkdir"); }, 0, {},
         "linkdir @\nx.txt -300\n"},
        {"hard link at the name", {stored_member("hard.txt", one)},
         [&](const fs::path& t) { fs::create_hard_link(outside_ / "victim.txt", t / "hard.txt"); }, 0, {},
         "hard.txt -300\n"},
        {"FIFO at the name", {stored_member("pipe", one)},
         [](const fs::path& t) { ASSERT_EQ(::mkfifo((t / "pipe").c_str(), 0600), 0); }, 1,
         {"pipe: a device, FIFO or socket stands there; not replaced"}, "pipe |\n"},
        {"folder at the name", {stored_member("dir", one)}, [](const fs::path& t) { fs::create_directory(t / "dir"); },
         1, {"dir: a folder stands there; not replaced"}, "dir /\n"},
        {"corrupt member over an earlier file", {damaged("data.txt", two)},
         [](const fs::path& t) { write_bytes(t / "data.txt", Bytes(7, 'e')); }, 1,
         {"member 'data.txt': Error decompressing (10); nothing written to"}, "data.txt -7\n"},
        {"names that differ only in case", {stored_member("Same.txt", one), stored_member("SAME.TXT", two)},
         [](const fs::path&) {}, 1, {"member 'SAME.TXT' refused: an earlier member was already extracted"},
         "Same.txt -300\n"},
        {"the same name twice, the second damaged", {stored_member("twice", one), damaged("twice", two)},
         [](const fs::path&) {}, 1, {"member 'twice' refused: an earlier member"}, "twice -300\n"},
        {"a name cut by a zero byte", {stored_member("cut.txt", one), stored_member(std::string("cut.txt\0evil", 12), two)},
         [](const fs::path&) {}, 1, {"member 'cut.txt' refused: an earlier member"}, "cut.txt -300\n"},
        {"the same file by another spelling", {stored_member("a/b.txt", one), stored_member("a\\.\\B.TXT", two)},
         [](const fs::path&) {}, 1, {"refused: an earlier member"}, "a /\na/b.txt -300\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = root_ / "t";
        fs::remove_all(target);
        fs::create_directories(target);
        c.plant(target);
        const std::string archive = write_archive("a.exe", build_archive(Form::tecmp4, {}, c.members, false).bytes);
        const QarcRun r = qarc("extract " + shell_quoted(archive) + " -C " + shell_quoted(target));
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& e : c.errors) {
            EXPECT_NE(r.err.find(e), std::string::npos) << r.err;
        }
        EXPECT_EQ(tree(target), c.after);
        expect_outside_untouched();
        EXPECT_EQ(names_in_dir(), std::set<std::string>{"a.exe"});
    }
}

TEST_F(QarcHostile, AMemberNamedAsTheArchiveIsRefused) {
    const std::vector<Member> members = {stored_member("setup.exe", text_bytes(100, 3))};
    const Bytes bytes = build_archive(Form::tecmp4, Bytes(50, 'h'), members, false).bytes;
    const std::string archive = write_archive("setup.exe", bytes);
    const QarcRun r = qarc("extract " + shell_quoted(archive) + " -C " + shell_quoted(dir_));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("setup.exe: is the archive being read; not replaced"), std::string::npos) << r.err;
    EXPECT_EQ(read_bytes(archive), bytes);
    EXPECT_EQ(names_in_dir(), std::set<std::string>{"setup.exe"});
}

TEST_F(QarcHostile, TestWorksByNumberSoEveryMemberIsChecked) {
    const std::vector<Member> members = {stored_member("same", text_bytes(100, 4)),
                                         damaged("SAME", text_bytes(200, 5))};
    const std::string archive = write_archive("a.exe", build_archive(Form::tecmp4, {}, members, false).bytes);
    const QarcRun r = qarc("test " + shell_quoted(archive));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "same: OK\n");
    EXPECT_NE(r.err.find("member 'SAME': Error decompressing (10) at position 2"), std::string::npos) << r.err;
}

TEST_F(QarcHostile, AFileWithoutAnArchiveIsSaidToHoldNone) {
    const Bytes good = build_archive(Form::tecmp4, {}, {stored_member("x", text_bytes(40, 6))}, false).bytes;
    Bytes flipped = good;
    flipped[flipped.size() - 14] = 'X';
    struct Case {
        const char* what;
        Bytes bytes;
    };
    for (const Case& c : {Case{"empty file", {}}, Case{"cut by one byte", Bytes(good.begin(), good.end() - 1)},
                          Case{"flipped signature", flipped}, Case{"text", text_bytes(5000, 7)}}) {
        SCOPED_TRACE(c.what);
        const std::string path = write_archive("no.exe", c.bytes);
        for (const char* command : {"list", "test", "extract", "upgrade"}) {
            SCOPED_TRACE(command);
            const QarcRun r = qarc(std::string(command) + " " + shell_quoted(path) +
                                   (std::string(command) == "extract" ? " -C " + shell_quoted(root_ / "t") : ""));
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("holds no archive"), std::string::npos) << r.err;
            EXPECT_EQ(read_bytes(path), c.bytes);
        }
        EXPECT_FALSE(fs::exists(root_ / "t"));
    }
    // Not a file at all: a character device, and a FIFO that nobody writes to.
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/null"), fifo.string()}) {
        for (const char* command : {"list", "test", "extract"}) {
            const QarcRun r = qarc(std::string(command) + " " + shell_quoted(path));
            EXPECT_EQ(r.status, 1) << command << " " << path;
            EXPECT_NE(r.err.find("is not an ordinary file or block device"), std::string::npos) << r.err;
        }
    }
}

TEST_F(QarcHostile, TestChecksTheWholeFileCrc) {
    Bytes bytes = build_archive(Form::tecmp4, Bytes(300, 'h'), {stored_member("x", text_bytes(40, 8))}, true).bytes;
    const std::string path = write_archive("a.exe", bytes);
    QarcRun r = qarc("test " + shell_quoted(path));
    EXPECT_EQ(r.status, 0) << r.err;
    bytes[100] ^= 0x20;  // a host byte: every member still decodes
    write_bytes(path, bytes);
    r = qarc("test " + shell_quoted(path));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "x: OK\n");
    EXPECT_NE(r.err.find("does not match: the host file is damaged"), std::string::npos) << r.err;
}

// Blocks that claim nearly 4 GiB: refused or stopped in a fraction of the
// memory limit, writing next to nothing.
TEST_F(QarcHostile, DecompressionBombsAreBounded) {
    // One lh5 Huffman block of 65,536 matches of 256 zero bytes, from the payload's few bytes.
    const Bytes payload = {0x00, 0x00, 0x00, 0x00, 0x1F, 0xD0, 0x00};
    auto bomb = [&](std::uint32_t directorysize, std::uint32_t blocksize) {
        Bytes b;
        b.push_back(3);
        put32(b, 0);
        put32(b, blocksize);
        put32(b, crc32_of(payload));
        put32(b, static_cast<std::uint32_t>(payload.size()));
        b.insert(b.end(), payload.begin(), payload.end());
        const std::uint32_t dir = static_cast<std::uint32_t>(b.size());
        put16(b, 4);
        b.insert(b.end(), {'b', 'o', 'm', 'b'});
        for (std::uint32_t v : {0xFFFFFFFFu, 0xFFFFFFFFu, 0x20u, directorysize, static_cast<std::uint32_t>(payload.size()),
                                0u, 0u, crc32_of(payload)}) {
            put32(b, v);
        }
        b.insert(b.end(), {'T', 'e', 'C', 'M', 'P', '4'});
        put32(b, 0);
        put32(b, dir);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    };
    for (const Case& c : {Case{"header claims more than the directory", bomb(100, 0xFFFFFFFEu)},
                          Case{"both claim nearly 4 GiB", bomb(0xFFFFFFFEu, 0xFFFFFFFEu)}}) {
        SCOPED_TRACE(c.what);
        const std::string path = write_archive("bomb.exe", c.bytes);
        const fs::path target = root_ / "t";
        for (const std::string& command : {"test " + shell_quoted(path), "extract " + shell_quoted(path) + " -C " + shell_quoted(target)}) {
            SCOPED_TRACE(command);
            const QarcRun r = qarc(command, memory_limit());
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("member 'bomb': Error decompressing (10)"), std::string::npos) << r.err;
        }
        EXPECT_EQ(tree(target), "");
    }
}

TEST_F(QarcHostile, OutputsFollowOneRule) {
    const fs::path in = dir_ / "in.txt";
    write_bytes(in, text_bytes(2000, 9));
    struct Case {
        const char* what;
        std::function<fs::path()> plant;  // returns OUT
        int status;
        std::function<void(const fs::path&)> check;
    };
    const std::vector<Case> cases = {
        {"link to a file: the file it leads to is replaced, the link stays",
         [&] {
             fs::create_symlink(outside_ / "victim.txt", dir_ / "out");
             return dir_ / "out";
         },
         0,
         [&](const fs::path& out) {
             EXPECT_TRUE(fs::is_symlink(out));
             EXPECT_GT(fs::file_size(outside_ / "victim.txt"), 17u);
         }},
        {"folder: refused", [&] {
             fs::create_directory(dir_ / "out");
             return dir_ / "out";
         },
         1, [](const fs::path& out) { EXPECT_TRUE(fs::is_empty(out)); }},
        {"name of 250 bytes: the fresh file still has room", [&] { return dir_ / std::string(250, 'o'); }, 0,
         [](const fs::path& out) { EXPECT_TRUE(fs::is_regular_file(out)); }},
        {"FIFO: written in place", [&] {
             EXPECT_EQ(::mkfifo((dir_ / "out").c_str(), 0600), 0);
             return dir_ / "out";
         },
         0, [&](const fs::path& out) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(out))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = c.plant();
        const std::string reader = fs::is_fifo(out) ? "(cat " + shell_quoted(out) + " > " + shell_quoted(root_ / "read.bin") + " &);" : "";
        const QarcRun r = qarc("compress " + shell_quoted(in) + " " + shell_quoted(out), reader);
        EXPECT_EQ(r.status, c.status) << r.err;
        c.check(out);
        if (c.status == 0 && !reader.empty()) {
            // Give the reader time to drain the pipe it holds.
            for (int i = 0; i < 100 && fs::file_size(root_ / "read.bin") == 0; ++i) ::usleep(20000);
            const QarcRun back = qarc("decode " + shell_quoted(root_ / "read.bin") + " " + shell_quoted(root_ / "back.txt"));
            EXPECT_EQ(back.status, 0) << back.err;
            EXPECT_EQ(read_bytes(root_ / "back.txt"), read_bytes(in));
        }
        fs::remove_all(out);
        fs::remove(root_ / "read.bin");
        EXPECT_EQ(names_in_dir(), std::set<std::string>{"in.txt"});
    }
    if (running_as_root()) {
        // A character device of its own (the null device's numbers) stays a device.
        const fs::path device = dir_ / "null";
        ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
        for (const char* command : {"compress", "decode"}) {
            const std::string source = std::string(command) == "decode" ? (dir_ / "block").string() : in.string();
            if (std::string(command) == "compress") {
                ASSERT_EQ(qarc("compress " + shell_quoted(in) + " " + shell_quoted(dir_ / "block")).status, 0);
            }
            const QarcRun r = qarc(std::string(command) + " " + shell_quoted(source) + " " + shell_quoted(device));
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(fs::is_character_file(device)) << command;
        }
    }
}

TEST_F(QarcHostile, AFullDiskOrAFolderIsNamedWithTheSystemsReason) {
    const fs::path in = dir_ / "in.txt";
    write_bytes(in, text_bytes(70000, 14));
    ASSERT_EQ(qarc("compress " + shell_quoted(in) + " " + shell_quoted(dir_ / "block")).status, 0);
    struct Case {
        std::string command;
        std::string error;
    };
    std::vector<Case> cases{{"decode " + shell_quoted(dir_) + " " + shell_quoted(dir_ / "out"),
                             "qarc: '" + dir_.string() + "' is a folder\n"}};
    std::set<std::string> names{"block", "in.txt"};
    // A full disk is a full device of the test's own (the system's numbers), never
    // the system's node itself: a fault that replaced it with a file would break
    // the machine, not just the test.
    if (running_as_root()) {
        const fs::path full = dir_ / "full";
        ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
        names.insert("full");
        const std::string no_space = "qarc: cannot write '" + full.string() + "': No space left on device\n";
        cases.push_back({"decode " + shell_quoted(dir_ / "block") + " " + shell_quoted(full), no_space});
        cases.push_back({"compress " + shell_quoted(in) + " " + shell_quoted(full), no_space});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const QarcRun r = qarc(c.command);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.error);
        EXPECT_EQ(names_in_dir(), names);
    }
    if (running_as_root()) {
        EXPECT_TRUE(fs::is_character_file(dir_ / "full"));
    }
}

// A write refused part-way (by a file size limit, with the signal it raises
// ignored) fails the command: the earlier file stays and no fresh file is
// left beside it. The decoded output is 3 MB, refused after its first MiB.
TEST_F(QarcHostile, AWriteRefusedPartWayKeepsTheEarlierFile) {
    const fs::path in = dir_ / "in.txt";
    const fs::path out = dir_ / "out";
    write_bytes(in, text_bytes(3000000, 15));
    ASSERT_EQ(qarc("compress " + shell_quoted(in) + " " + shell_quoted(dir_ / "block")).status, 0);
    struct Case {
        std::string command;
        int limitkib;
    };
    for (const Case& c : {Case{"decode " + shell_quoted(dir_ / "block"), 1024}, Case{"compress " + shell_quoted(in), 64}}) {
        SCOPED_TRACE(c.command);
        write_bytes(out, Bytes(7, 'e'));
        const QarcRun r =
            qarc(c.command + " " + shell_quoted(out), "trap '' XFSZ; ulimit -f " + std::to_string(c.limitkib) + ";");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "qarc: cannot write '" + out.string() + "': File too large\n");
        EXPECT_EQ(read_bytes(out), Bytes(7, 'e'));
        EXPECT_EQ(names_in_dir(), (std::set<std::string>{"block", "in.txt", "out"}));
    }
}

TEST_F(QarcHostile, InputsAreMeasuredBeforeTheyAreRead) {
    // 4 GiB and one byte, sparse: read whole, it would take that much memory.
    const fs::path huge = dir_ / "huge.bin";
    write_bytes(huge, {});
    fs::resize_file(huge, (std::uint64_t{1} << 32) + 1);
    struct Case {
        std::string command;
        std::string error;
    };
    for (const Case& c : {Case{"compress " + shell_quoted(huge) + " " + shell_quoted(dir_ / "o"), "is too large"},
                          Case{"mkimage " + shell_quoted(huge) + " " + shell_quoted(dir_ / "o"), "is too large"},
                          Case{"unimage " + shell_quoted(huge) + " " + shell_quoted(dir_ / "o"), "is too large"},
                          Case{"create " + shell_quoted(dir_ / "o") + " " + shell_quoted(huge), "must stay below 2 GiB"}}) {
        SCOPED_TRACE(c.command);
        const QarcRun r = qarc(c.command, memory_limit());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(names_in_dir(), std::set<std::string>{"huge.bin"});
    }
}

TEST_F(QarcHostile, ReadingAnOlderFormPreparesNoRewrite) {
    std::vector<Member> members = {stored_member("old.txt", text_bytes(300, 10))};
    const Bytes bytes = build_archive(Form::tecomp, Bytes(5000, 'h'), members, false).bytes;
    const std::string path = write_archive("old.exe", bytes);
    CCompressFile archive;
    archive.readonly = 1;
    ASSERT_EQ(ccf_open(archive, path.c_str(), CcfOpenMode::existing), ccf_ok);
    EXPECT_EQ(archive.modified, 0);
    EXPECT_STREQ(archive.temppath.path, "");
    EXPECT_EQ(names_in_dir(), std::set<std::string>{"old.exe"});
    EXPECT_EQ(ccf_close(archive), ccf_ok);
    EXPECT_EQ(read_bytes(path), bytes);
    // As a user who may not write in the folder, reading works all the same.
    if (running_as_root()) {
        fs::permissions(dir_, fs::perms(0755));
        for (const char* command : {"list", "test"}) {
            const QarcRun r = qarc(std::string(command) + " " + shell_quoted(path), "setpriv --reuid=65534 --regid=65534 --clear-groups");
            EXPECT_EQ(r.status, 0) << command << ": " << r.err;
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST_F(QarcHostile, UpgradeKeepsModeOwnerLinksAndRefusesWhatItWouldBreak) {
    std::vector<Member> members = {stored_member("a.txt", text_bytes(3000, 11)), lh5_member("b.htm", text_bytes(9000, 12))};
    for (Member& m : members) m.shortform = true;
    const Bytes old = build_archive(Form::tecmp2, Bytes(64, 'h'), members, false).bytes;
    const fs::path real = outside_ / "setup.exe";
    write_bytes(real, old);
    fs::permissions(real, fs::perms(0755));
    if (running_as_root()) {
        ASSERT_EQ(::chown(real.c_str(), 65534, 65534), 0);
    }
    fs::create_symlink(real, dir_ / "link.exe");
    QarcRun r = qarc("upgrade " + shell_quoted(dir_ / "link.exe"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.exe"));
    EXPECT_NE(read_bytes(real), old);
    EXPECT_EQ(qarc("test " + shell_quoted(real)).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    if (running_as_root()) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(tree(outside_), "setup.exe -" + std::to_string(fs::file_size(real)) + "\nvictim.txt -6\n");

    // A file with two names is left alone.
    const fs::path twice = dir_ / "twice.exe";
    write_bytes(twice, old);
    fs::create_hard_link(twice, dir_ / "other.exe");
    r = qarc("upgrade " + shell_quoted(twice));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("has 2 names (hard links)"), std::string::npos) << r.err;
    EXPECT_EQ(read_bytes(twice), old);
    fs::remove(dir_ / "other.exe");
    fs::remove(twice);

    // A short block whose directory CRC differs from its own: it fails its
    // test, and its rewrite would fail its check; the file stays as it was.
    Built built = build_archive(Form::tecmp2, Bytes(64, 'h'), members, false);
    built.bytes[built.directoryoffset + 2 + 5 + 20] ^= 1;  // first record's CRC
    const std::string path = write_archive("crc.exe", built.bytes);
    EXPECT_EQ(qarc("test " + shell_quoted(path)).status, 1);
    r = qarc("upgrade " + shell_quoted(path));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the rewritten archive failed its check; the file is left as it was"), std::string::npos)
        << r.err;
    EXPECT_EQ(read_bytes(path), built.bytes);
    EXPECT_EQ(names_in_dir(), (std::set<std::string>{"crc.exe", "link.exe"}));
}

// Older programs that lie about themselves, upgraded: the host in front of
// the first block is kept whatever the trailer says, a damaged file is not
// sealed again, a "TeCMP3" archive is brought up to date. Refused files stay
// byte for byte on the same inode, and nothing is left beside them.
TEST_F(QarcHostile, UpgradeTableOfOlderProgramsThatLie) {
    const Bytes host = noise_bytes(150000, 61);
    std::vector<Member> members = {stored_member("diskbldr.img", text_bytes(30000, 62)),
                                   lh5_member("manual.htm", text_bytes(40000, 63))};
    struct Case {
        const char* what;
        Form form;
        bool crc;
        std::function<void(Bytes&)> lie;
        int status;
        std::string message;  // on standard output (0) or standard error (1)
    };
    const std::vector<Case> cases = {
        {"TeCOMP, prefix length 0", Form::tecomp, false, [](Bytes& b) { set_trailer_prefixlength(b, false, 0); }, 0,
         "rewritten in the current form"},
        {"TeCMP2 with a CRC trailer, prefix length 4096", Form::tecmp2, true,
         [](Bytes& b) { set_trailer_prefixlength(b, true, 4096); }, 0, "rewritten in the current form"},
        {"TeCMP3", Form::tecmp3, false, [](Bytes&) {}, 0, "rewritten in the current form"},
        {"TeCMP2 whose whole-file CRC fails", Form::tecmp2, true, [](Bytes& b) { b[1000] ^= 0x40; }, 1,
         "the whole-file CRC-32 (\"TeCRCL\") does not match: the file is damaged; it is left as it was"},
        {"TeCOMP whose CRC trailer's value is wrong", Form::tecomp, true, [](Bytes& b) { b[b.size() - 1] ^= 1; }, 1,
         "does not match: the file is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = build_archive(c.form, host, members, c.crc).bytes;
        c.lie(bytes);
        const std::string path = write_archive("setup.exe", bytes);
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        const QarcRun r = qarc("upgrade " + shell_quoted(path));
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE((c.status == 0 ? r.out : r.err).find(c.message), std::string::npos) << r.out << r.err;
        const Bytes after = read_bytes(path);
        if (c.status == 0) {
            // The host whole, then the current form, which tests good.
            std::vector<Member> expected = members;
            if (c.form == Form::tecmp2) {
                for (Member& m : expected) m.directorypayloadcrc = 0;  // long blocks copied as they are
            }
            EXPECT_EQ(after, build_archive(Form::tecmp4, host, expected, c.crc).bytes);
            const QarcRun t = qarc("test " + shell_quoted(path));
            EXPECT_EQ(t.status, 0) << t.err;
            EXPECT_EQ(qarc("upgrade " + shell_quoted(path)).out, path + ": already current\n");
        } else {
            struct stat now {};
            ASSERT_EQ(::stat(path.c_str(), &now), 0);
            EXPECT_EQ(now.st_ino, before.st_ino);
            EXPECT_EQ(after, bytes);
        }
        EXPECT_EQ(names_in_dir(), std::set<std::string>{"setup.exe"});
    }
}

// A signal that ends an upgrade while it copies the host into the new file
// (here the file size limit's) takes that file with it; the program stays.
TEST_F(QarcHostile, ASignalDuringAnUpgradeLeavesTheProgramAndNoTemporaryFile) {
    const Bytes host = noise_bytes(150000, 64);
    const Bytes bytes = build_archive(Form::tecmp2, host, {stored_member("diskbldr.img", text_bytes(3000, 65))},
                                      false).bytes;
    const std::string path = write_archive("setup.exe", bytes);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // 64 blocks of at most 1 KiB: the copy of the 150,000-byte host exceeds it.
    const QarcRun r = qarc("upgrade " + shell_quoted(path), "ulimit -c 0; ulimit -f 64;");
    EXPECT_EQ(r.status, 128 + SIGXFSZ) << r.out << r.err;
    struct stat now {};
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, before.st_ino);
    EXPECT_EQ(read_bytes(path), bytes);
    EXPECT_EQ(names_in_dir(), std::set<std::string>{"setup.exe"});
}

// Archives whose directory lies about the data: members that share one
// block (a bomb of many records on a small block), and CRC values that are
// not the block's. Every command refuses; nothing is written.
TEST_F(QarcHostile, ArchivesThatLieAboutTheirMembers) {
    // 32,767 records of one lh5 block that decodes to 1 MB: 32 GB if each were decoded.
    Member big = lh5_member("big.bin", Bytes(1 << 20, 0));
    Member again = big;
    again.sameblockas = 0;
    Built built = build_archive(Form::tecmp4, {}, {big, again}, false);
    Bytes bomb = built.bytes;
    const Bytes record = directory_record(Form::tecmp4, again, built.offsets[0]);
    for (int i = 2; i < 32767; ++i) {
        bomb.insert(bomb.end() - 14, record.begin(), record.end());  // before the trailer
    }
    Member lying = lh5_member("data.txt", text_bytes(5000, 64));
    const std::uint32_t realcrc = crc32_of(lying.data);
    lying.directorycrc = realcrc ^ 0x10;
    Member lyingpayload = lh5_member("data.txt", text_bytes(5000, 65));
    lyingpayload.directorypayloadcrc = crc32_of(lyingpayload.payload) ^ 0x10;
    struct Case {
        const char* what;
        Bytes bytes;
        std::string test;     // on standard error, of each command
        std::string upgrade;  // "" when the archive is current and left alone
        std::string extract;
    };
    const std::string overlap = "Not opened (2): two members' blocks overlap";
    const std::string failed = "member 'data.txt': Error decompressing (10)";
    const std::vector<Case> cases = {
        {"32,767 records of one block", bomb, overlap, overlap, overlap},
        {"directory CRC not the data's", build_archive(Form::tecmp4, {}, {lying}, false).bytes, failed, "", failed},
        {"directory payload CRC not the payload's", build_archive(Form::tecmp3, {}, {lyingpayload}, false).bytes,
         failed, "the rewritten archive failed its check; the file is left as it was", failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write_archive("a.exe", c.bytes);
        const fs::path target = root_ / "t";
        for (const auto& [command, error] :
             {std::pair{"test " + shell_quoted(path), c.test}, std::pair{"upgrade " + shell_quoted(path), c.upgrade},
              std::pair{"extract " + shell_quoted(path) + " -C " + shell_quoted(target), c.extract}}) {
            SCOPED_TRACE(command);
            const QarcRun r = qarc(command, memory_limit());
            if (error.empty()) {
                EXPECT_EQ(r.status, 0);  // a current archive is not decoded, nor touched
                EXPECT_EQ(r.out, path + ": already current\n");
                continue;
            }
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(error), std::string::npos) << r.err;
        }
        EXPECT_FALSE(fs::exists(target) && !fs::is_empty(target)) << tree(target);
        EXPECT_EQ(read_bytes(path), c.bytes);
        EXPECT_EQ(names_in_dir(), std::set<std::string>{"a.exe"});
        fs::remove_all(target);
    }
    // qarc list shows the lie; only decoding finds it out.
    const std::string path = write_archive("a.exe", cases[1].bytes);
    const QarcRun r = qarc("list " + shell_quoted(path));
    EXPECT_EQ(r.status, 0);
    char shown[16];
    std::snprintf(shown, sizeof shown, "%08x", realcrc ^ 0x10);
    EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
}

// Two upgrades of one file at once: one rewrites it, the other waits and
// finds it current. Neither fails, and the file is whole.
TEST_F(QarcHostile, TwoUpgradesAtOnceTakeTurns) {
    const std::vector<Member> members = {stored_member("big.img", noise_bytes(6000000, 66)),
                                         stored_member("small.txt", text_bytes(3000, 67))};
    const Bytes host = noise_bytes(100000, 68);
    const Bytes old = build_archive(Form::tecomp, host, members, true).bytes;
    std::vector<Member> expected = members;
    for (Member& m : expected) {
        m.time = 0xFFFFFFFF;  // the DOS date 0 has no archive time
        m.utctime = 0xFFFFFFFF;
    }
    const Bytes current = build_archive(Form::tecmp4, host, expected, true).bytes;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string path = write_archive("setup.exe", old);
        // Both started at once, the second a little later in each round.
        const std::string qarcpath = "'" + std::string(QUILLON_BINARY_DIR) + "/tools/qarc/qarc'";
        const fs::path first = root_ / "first.txt";
        const fs::path second = root_ / "second.txt";
        const std::string command =
            "(timeout 60 " + qarcpath + " upgrade " + shell_quoted(path) + " >" + shell_quoted(first) +
            " 2>&1; echo \"status $?\" >>" + shell_quoted(first) + ") & (sleep 0.0" + std::to_string(round * 3) +
            "; timeout 60 " + qarcpath + " upgrade " + shell_quoted(path) + " >" + shell_quoted(second) +
            " 2>&1; echo \"status $?\" >>" + shell_quoted(second) + "); wait";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const Bytes firstbytes = read_bytes(first);
        const Bytes secondbytes = read_bytes(second);
        const std::string one(firstbytes.begin(), firstbytes.end());
        const std::string two(secondbytes.begin(), secondbytes.end());
        const std::string both = one + two;
        EXPECT_NE(one.find("status 0"), std::string::npos) << both;
        EXPECT_NE(two.find("status 0"), std::string::npos) << both;
        EXPECT_NE(both.find(": already current"), std::string::npos) << both;
        EXPECT_EQ(both.find("No such file"), std::string::npos) << both;
        EXPECT_NE(both.find(": rewritten in the current form"), std::string::npos) << both;
        EXPECT_EQ(read_bytes(path), current);
        EXPECT_EQ(names_in_dir(), std::set<std::string>{"setup.exe"});
    }
}

TEST_F(QarcHostile, AsAnUnprivilegedUserFailuresNameTheFileAndTheReason) {
    if (!running_as_root()) {
        GTEST_SKIP() << "needs root to run qarc as another user";
    }
    const std::vector<Member> members = {stored_member("m.txt", text_bytes(100, 13))};
    const Bytes bytes = build_archive(Form::tecmp2, {}, members, false).bytes;
    const std::string path = write_archive("a.exe", bytes);
    fs::permissions(root_, fs::perms(0755));
    fs::permissions(dir_, fs::perms(0755));  // readable, not writable by the user
    fs::permissions(path, fs::perms(0666));
    const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    QarcRun r = qarc("extract " + shell_quoted(path) + " -C " + shell_quoted(dir_), nobody);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir_.string() + "/m.txt: cannot create a file beside it: Permission denied"),
              std::string::npos)
        << r.err;
    r = qarc("upgrade " + shell_quoted(path), nobody);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
    EXPECT_EQ(read_bytes(path), bytes);
    EXPECT_EQ(names_in_dir(), std::set<std::string>{"a.exe"});
}

TEST_F(QarcHostile, LongNamesStayOnStandardErrorAndLeaveNoLog) {
    const std::string longname = (dir_ / std::string(200, 'd') / std::string(200, 'e') / std::string(200, 'f') /
                                  std::string(200, 'g'))
                                     .string();
    const QarcRun r = qarc("list " + shell_quoted(longname));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qarc: " + longname + ": File not found (4)\n");
    EXPECT_FALSE(fs::exists(std::string(QUILLON_BINARY_DIR) + "/tools/qarc/qarc.err"));
}

}  // namespace
}  // namespace archive_test
