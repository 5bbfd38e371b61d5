/*
 * Gathers bytes in a buffer of up to 1 MiB before writing them to the output's stream, and keeps
 * the output position and a running CRC-32 of every byte it counts. write adds bytes to the CRC,
 * write_uncounted only moves them and the position, and count later folds in the CRC of such bytes
 * through crc32_combine. On a seekable output, zeros seeks over a run of zeros instead of writing
 * it, patch overwrites earlier bytes and returns to the position, and cut truncates back to an
 * offset with a CRC the caller supplies. The first failure is kept in error_, and from then on
 * write, flush, zeros, patch and cut return false.
 */
#include "qarc_io.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Bytes gathered before they go to the output.
constexpr std::size_t buffer_size = std::size_t(1) << 20;
// Size of the all-zero array that both writes runs of zeros and supplies their CRC.
constexpr std::size_t zero_piece = std::size_t(64) << 10;
const std::uint8_t no_bytes[zero_piece] = {};

std::uint32_t crc_of(std::uint32_t crc, const void* data, std::size_t count) {
    return static_cast<std::uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), count));
}

std::uint32_t crc_of_zeros(std::uint64_t count) {
    // The CRC of one piece is made on the first call only; each whole piece is then combined in.
    // For example, 150 KiB of zeros combines two 64 KiB pieces and then hashes the last 22 KiB
    // directly.
    static const std::uint32_t piece = crc_of(0, no_bytes, zero_piece);
    std::uint32_t crc = 0;
    for (; count >= zero_piece; count -= zero_piece) crc = static_cast<std::uint32_t>(crc32_combine(crc, piece, zero_piece));
    return crc_of(crc, no_bytes, static_cast<std::size_t>(count));
}

}  // namespace

QarcStreamWriter::QarcStreamWriter(QarcOutput& output) : output_(output) { buffer_.reserve(buffer_size); }

// Only the first failure's text is kept, and a zero errno becomes "write failed". It always
// returns false, so callers can end with return fail(errno).
bool QarcStreamWriter::fail(int reason) {
    if (error_.empty()) {
        error_ = "cannot write '" + output_.path() + "': " + (reason != 0 ? std::strerror(reason) : "write failed");
    }
    return false;
}

bool QarcStreamWriter::write_uncounted(const void* data, std::size_t count) {
    if (!error_.empty()) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The position moves by the full count at once, even if a flush fails partway through the
    // copy.
    position_ += count;
    while (count > 0) {
        // The buffer is filled only up to buffer_size and flushed when it is full, so the reserved
        // storage never has to grow.
        const std::size_t now = std::min(count, buffer_size - buffer_.size());
        buffer_.insert(buffer_.end(), bytes, bytes + now);
        bytes += now;
        count -= now;
        if (buffer_.size() == buffer_size && !flush()) return false;
    }
    return true;
}

bool QarcStreamWriter::write(const void* data, std::size_t count) {
    // The CRC takes the bytes before write_uncounted checks for an earlier error.
    crc_ = crc_of(crc_, data, count);
    return write_uncounted(data, count);
}

bool QarcStreamWriter::zeros(std::uint64_t count) {
    if (count == 0) return error_.empty();
    // A stream that cannot seek gets real zeros, in pieces of 64 KiB.
    if (!seekable()) {
        for (; count > 0;) {
            const std::size_t now = static_cast<std::size_t>(std::min<std::uint64_t>(count, zero_piece));
            if (!write(no_bytes, now)) return false;
            count -= now;
        }
        return true;
    }
    // A hole, closed by one written byte so that the file has its length
    // even when nothing follows.
    if (!flush()) return false;
    // The flush comes first, so the seek starts from the true end of the written bytes. For count
    // 10, this seeks 9 bytes and writes 1; for count 1, it does not seek.
    if (count > 1 && fseeko(output_.stream(), static_cast<off_t>(count - 1), SEEK_CUR) != 0) return fail(errno);
    // The CRC becomes what it would be had the count-1 skipped zeros been written.
    crc_ = static_cast<std::uint32_t>(crc32_combine(crc_, crc_of_zeros(count - 1), static_cast<z_off_t>(count - 1)));
    position_ += count - 1;
    return write(no_bytes, 1);
}

bool QarcStreamWriter::flush() {
    if (!error_.empty()) return false;
    if (buffer_.empty()) return true;
    // errno is cleared so that a short write that sets no errno reports "write failed".
    errno = 0;
    const std::size_t put = std::fwrite(buffer_.data(), 1, buffer_.size(), output_.stream());
    if (put != buffer_.size()) return fail(errno);
    buffer_.clear();
    return true;
}

// Neither position_ nor crc_ changes, so a caller accounts for the patched bytes with count. The
// bytes bypass the buffer, and the stream returns to position_ afterwards.
bool QarcStreamWriter::patch(std::uint64_t offset, const void* data, std::size_t count) {
    if (!flush()) return false;
    std::FILE* stream = output_.stream();
    errno = 0;
    if (fseeko(stream, static_cast<off_t>(offset), SEEK_SET) != 0 || std::fwrite(data, 1, count, stream) != count ||
        fseeko(stream, static_cast<off_t>(position_), SEEK_SET) != 0) {
        return fail(errno);
    }
    return true;
}

bool QarcStreamWriter::cut(std::uint64_t offset, std::uint32_t crc) {
    if (!flush()) return false;
    std::FILE* stream = output_.stream();
    // The stdio stream is flushed before ftruncate acts on its descriptor, so bytes still held by
    // stdio cannot land after the cut.
    if (std::fflush(stream) != 0 || ftruncate(fileno(stream), static_cast<off_t>(offset)) != 0 ||
        fseeko(stream, static_cast<off_t>(offset), SEEK_SET) != 0) {
        return fail(errno);
    }
    position_ = offset;
    crc_ = crc;
    return true;
}

// Appends the CRC of count bytes, as if they followed everything counted so far. Calls must
// therefore come in the order the bytes stand in the file.
void QarcStreamWriter::count(std::uint32_t crc, std::uint64_t count) {
    crc_ = static_cast<std::uint32_t>(crc32_combine(crc_, crc, static_cast<z_off_t>(count)));
}
