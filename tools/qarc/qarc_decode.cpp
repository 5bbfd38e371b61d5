// qarc decode BLOCK OUT: decodes one compressed block into a file.
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "block_format.h"
#include "ccompress.h"
#include "qarc_backgroundwriter.h"
#include "qarc_command.h"
#include "qarc_io.h"

namespace {

namespace bf = block_format;

// Decoded bytes gathered before they are written: large writes, of bytes
// still in the cache.
constexpr std::uint64_t write_step = std::uint64_t(1) << 20;
// Anonymous memory is taken in huge pages where the system allows: a few
// faults instead of one per 4 KiB page.
constexpr std::size_t huge_page = std::size_t(2) << 20;
// Bytes back a match may reach: the decoder still reads them.
constexpr std::uint64_t history = lh5::window_size;
constexpr std::size_t stream_buffer_size = std::size_t(1) << 20;
// The largest block read whole into memory; a larger one is streamed, so
// that memory does not grow with the block.
constexpr off_t most_in_memory = off_t(256) << 20;

// Fresh anonymous memory of a given size, reserved without being committed.
class Region {
public:
    explicit Region(std::size_t size) {
        size_ = (std::max<std::size_t>(size, 1) + huge_page - 1) / huge_page * huge_page + huge_page;
        void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) {
            size_ = 0;
            return;
        }
        map_ = static_cast<std::uint8_t*>(p);
        const auto address = reinterpret_cast<std::uintptr_t>(map_);
        base_ = map_ + (huge_page - address % huge_page) % huge_page;
        (void)madvise(base_, size_ - std::size_t(base_ - map_), MADV_HUGEPAGE);
    }
    ~Region() {
        if (map_ != nullptr) munmap(map_, size_);
    }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    std::uint8_t* base() const { return base_; }  // aligned to a huge page; null when mmap failed

private:
    std::uint8_t* map_ = nullptr;
    std::uint8_t* base_ = nullptr;
    std::size_t size_ = 0;
};

// The engine decoding into memory, handing the decoded bytes to the writer
// as it goes. Once they are written and past the reach of a match, the
// pages they took are moved ahead of the decoding, where it reuses them
// without a fault or the system clearing them; where they cannot be, they
// are given back.
class DecodeToWriter : public CCompress {
public:
    DecodeToWriter(std::uint8_t* output, std::uint64_t total, QarcBackgroundWriter& writer)
        : output_(output), total_(total), writer_(writer) {}

    void ccm_onprogress() override {
        // The percentage is rounded: one less is surely decoded, and before
        // the next announcement the decoding stays below two more.
        reach_ = total_ * std::uint64_t(percent + 2) / 100 + history;
        if (percent >= 2) hand_over(total_ * std::uint64_t(percent - 1) / 100, false);
    }
    // Hands the bytes up to end to the writer; all of them when last.
    bool hand_over(std::uint64_t end, bool last) {
        if (end > total_) end = total_;
        if (end <= written_ || (!last && end - written_ < write_step)) return true;
        const std::uint64_t dropend = end > history ? (end - history) / huge_page * huge_page : 0;
        const std::size_t dropsize = !last && dropend > dropped_ ? std::size_t(dropend - dropped_) : 0;
        std::uint8_t* const drop = output_ + dropped_;
        dropped_ += dropsize;
        const std::uint8_t* const data = output_ + written_;
        const std::size_t size = std::size_t(end - written_);
        written_ = end;
        if (writer_.threaded()) return writer_.write(data, size, drop, dropsize);
        const bool ok = writer_.write(data, size);
        if (dropsize > 0 && !move_ahead(drop, dropsize)) (void)madvise(drop, dropsize, MADV_DONTNEED);
        return ok;
    }

private:
    bool move_ahead(std::uint8_t* pages, std::size_t size) {
        const std::uint64_t limit = (total_ + huge_page - 1) / huge_page * huge_page;
        const std::uint64_t at = std::max(ahead_, (reach_ + huge_page - 1) / huge_page * huge_page);
        if (at + size > limit) return false;
        if (mremap(pages, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, output_ + at) == MAP_FAILED) return false;
        ahead_ = at + size;
        return true;
    }

    std::uint8_t* const output_;
    const std::uint64_t total_;
    QarcBackgroundWriter& writer_;
    std::uint64_t written_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t reach_ = 0;  // how far the decoding may write before the next announcement
    std::uint64_t ahead_ = 0;  // the end of the pages moved ahead
};

// The original size a block's frame states; false when the frame is not one
// (the engine then says what is wrong with it).
bool stated_size(const std::uint8_t* block, std::size_t size, std::uint32_t& originalsize) {
    if (size == 0 || block[0] > bf::last_method) return false;
    if (bf::is_long_form(block[0])) {
        if (size < bf::long_header_size) return false;
        originalsize = bf::read_long_header(block).originalsize;
    } else {
        if (size < bf::short_frame_size) return false;
        originalsize = le::read32(block + size - bf::short_trailer_size + bf::short_originalsize_at);
    }
    return true;
}

int fail_decoding(const std::string& blockpath, std::int16_t result) {
    return qarc_fail(blockpath + ": " + ccm_resulttext(result) + " (" + std::to_string(result) + ")");
}

int fail_writing(const std::string& outpath, int error) {
    return qarc_fail("cannot write '" + outpath + "': " + std::strerror(error));
}

// The engine's own file-to-file run, in little memory: for a block device,
// a block over most_in_memory, a frame that is not one (the engine says what
// is wrong with it), and when the memory cannot be reserved.
int decode_streamed(const std::string& blockpath, const std::string& outpath) {
    std::FILE* in = std::fopen(blockpath.c_str(), "rb");
    if (in == nullptr) {
        return qarc_fail(blockpath + ": " + std::strerror(errno));
    }
    std::setvbuf(in, nullptr, _IOFBF, stream_buffer_size);
    QarcOutput output;
    std::string error;
    if (!output.open(outpath, error)) {
        std::fclose(in);
        return qarc_fail(error);
    }
    std::setvbuf(output.stream(), nullptr, _IOFBF, stream_buffer_size);
    CCompress engine;
    engine.reporterrors = 0;  // the tool reports on standard error itself
    errno = 0;
    const std::int16_t result = ccm_decompressfile(engine, in, output.stream(), 0, -1, -1, ccm_unlimitedcapacity);
    const int writeerror = errno;
    const bool readfailed = std::ferror(in) != 0;
    std::fclose(in);
    if (result == ccm_writeerror) {
        output.abandon();
        return fail_writing(outpath, writeerror);
    }
    if (result != ccm_ok) {
        output.abandon();
        if (readfailed) return qarc_fail(blockpath + ": cannot read: " + std::strerror(writeerror));
        return fail_decoding(blockpath, result);
    }
    if (!output.commit(error)) {
        return qarc_fail(error);
    }
    return 0;
}

// Reads the whole block into memory and decodes it from there, writing the
// output in large runs straight from the engine's output.
int run_decode(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return qarc_fail("decode needs BLOCK and OUT (see 'qarc decode --help')");
    }
    const std::string& blockpath = args[0];
    const std::string& outpath = args[1];
    std::string error;
    if (!qarc_readable_kind(blockpath, error)) {
        return qarc_fail(error);
    }
    // Without O_NONBLOCK a FIFO put in its place since the check would hang the open.
    const int fd = ::open(blockpath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return qarc_fail(blockpath + ": " + std::strerror(errno));
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 || info.st_size > most_in_memory) {
        ::close(fd);
        return decode_streamed(blockpath, outpath);
    }
    const std::size_t blocksize = std::size_t(info.st_size);
    Region block(blocksize);
    if (block.base() == nullptr) {
        ::close(fd);
        return decode_streamed(blockpath, outpath);
    }
    // A file cut short while it is read is decoded as far as it goes.
    std::size_t got = 0;
    while (got < blocksize) {
        const ssize_t n = ::read(fd, block.base() + got, blocksize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int reason = errno;
            ::close(fd);
            return qarc_fail(blockpath + ": cannot read: " + std::strerror(reason));
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    ::close(fd);

    std::uint32_t originalsize = 0;
    if (!stated_size(block.base(), got, originalsize) || originalsize == ccm_unlimitedcapacity) {
        return decode_streamed(blockpath, outpath);
    }
    Region decoded(originalsize);
    if (decoded.base() == nullptr) {
        return decode_streamed(blockpath, outpath);
    }
    QarcOutput output;
    if (!output.open(outpath, error)) {
        return qarc_fail(error);
    }
    QarcBackgroundWriter writer(output.descriptor());
    DecodeToWriter engine(decoded.base(), originalsize, writer);
    engine.reporterrors = 0;  // the tool reports on standard error itself
    const std::int16_t result =
        ccm_decompressmemory(engine, block.base(), decoded.base(), 0, std::int32_t(got), 0, originalsize);
    if (result == ccm_ok) {
        engine.hand_over(originalsize, true);
    }
    int writeerror = 0;
    const bool written = writer.finish(writeerror, result != ccm_ok);
    if (!written) {
        output.abandon();
        return fail_writing(outpath, writeerror);
    }
    if (result != ccm_ok) {
        output.abandon();
        return fail_decoding(blockpath, result);
    }
    if (!output.commit(error)) {
        return qarc_fail(error);
    }
    return 0;
}

}  // namespace

// 'qarc decode': its entry and help, listed in the command table (qarc_commands.cpp).
int qarc_run_decode(const std::vector<std::string>& args) { return run_decode(args); }

const char qarc_decode_help[] =
    "Usage: qarc decode BLOCK OUT\n"
    "Decodes the compressed block in the file BLOCK (stored or lh5, short or\n"
    "long form) and writes the original bytes to OUT. The block's CRC-32 values\n"
    "are checked; on any failure OUT is not created (an existing OUT is left as\n"
    "it was), the reason is printed as 'qarc: BLOCK: <text> (<code>)' and the\n"
    "exit status is 1. OUT is written to a fresh file renamed over its name when\n"
    "complete; a character device or FIFO is written in place, and a link is\n"
    "followed to its target.\n";
