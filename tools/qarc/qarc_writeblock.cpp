/*
 * Writes one long-form block by streaming the input through pck_compresslh5_stream into a sink.
 * When the output can seek, zeroed room for the header is written uncounted, and the payload
 * follows the same way. The header is then patched in, and both are folded into the writer's CRC
 * with count. Otherwise the payload goes to a nameless scratch file and is copied out after the
 * header. When the payload is not smaller than the input, the block is stored instead: a seekable
 * output is cut back to the block start and the input is read a second time.
 */
#include "qarc_writeblock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "block_format.h"

namespace {

constexpr std::size_t copy_piece = std::size_t(1) << 20;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using Scratch = std::unique_ptr<std::FILE, FileCloser>;

// A file without a name in the temporary folder: the system drops it when
// it is closed, however the program ends.
Scratch scratch_file(std::string& error) {
    const char* env = std::getenv("TMPDIR");
    const std::string dir = env != nullptr && *env != '\0' ? env : "/tmp";
    // O_TMPFILE makes a file with no name. The fallback makes a named file and unlinks it at once,
    // leaving only the open descriptor; both use mode 0600.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::string name = dir + "/.qarc.XXXXXX";
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) ::unlink(name.c_str());
    }
    // If fdopen fails, the descriptor is closed here, and error takes the errno of whichever call
    // failed.
    std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "w+b");
    if (f == nullptr) {
        error = "cannot make a scratch file in '" + dir + "': " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
    }
    return Scratch(f);
}

// Writes the input once more, as a stored payload, checking that it is the
// input the first reading saw.
bool copy_input(QarcStreamWriter& writer, QarcInput& input, const QarcBlockFacts& facts, std::string& error) {
    // Reads the input from its start, computing size and CRC piece by piece, and compares them
    // with what the compressing pass recorded in facts.
    if (!input.rewind(error)) return false;
    std::vector<std::uint8_t> piece(copy_piece);
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    for (;;) {
        const long long got = input.read(piece.data(), piece.size(), error);
        if (got < 0) return false;
        if (got == 0) break;
        crc = static_cast<std::uint32_t>(crc32_z(crc, piece.data(), static_cast<std::size_t>(got)));
        size += static_cast<std::uint64_t>(got);
        // An input that has grown stops the loop before its extra piece is written, and the size
        // check below then reports the change.
        if (size > facts.size) break;
        if (!writer.write(piece.data(), static_cast<std::size_t>(got))) {
            error = writer.error();
            return false;
        }
    }
    if (size != facts.size || crc != facts.crc) {
        error = "'" + input.path() + "' changed while it was read";
        return false;
    }
    return true;
}

bool copy_scratch(QarcStreamWriter& writer, std::FILE* scratch, std::string& error) {
    // The flush makes every scratch write readable before the copy starts again from offset 0.
    if (std::fflush(scratch) != 0 || fseeko(scratch, 0, SEEK_SET) != 0) {
        error = std::string("cannot read the scratch file: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::uint8_t> piece(copy_piece);
    for (std::size_t got; (got = std::fread(piece.data(), 1, piece.size(), scratch)) > 0;) {
        if (!writer.write(piece.data(), got)) {
            error = writer.error();
            return false;
        }
    }
    // fread returns 0 both at the end and on an error, and ferror tells the two apart.
    if (std::ferror(scratch) != 0) {
        error = std::string("cannot read the scratch file: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool qarc_writeblock(QarcStreamWriter& writer, QarcInput& input, PckLevel level, const PckProgress& progress,
                     QarcBlockFacts& facts, std::string& error) {
    namespace bf = block_format;
    // The start and the CRC before the block let cut undo the header room and the payload when the
    // block turns out stored.
    const std::uint64_t start = writer.position();
    const std::uint32_t crcbefore = writer.crc();
    std::string readerror;
    std::string writeerror;
    // Read failures go to readerror so that the message can name the input rather than the writer.
    const PckSource source = [&](std::uint8_t* buffer, std::size_t count) {
        return input.read(buffer, count, readerror);
    };
    Scratch scratch;
    PckSink sink;
    if (writer.seekable()) {
        // The header's place, filled in when the payload is through.
        const std::uint8_t room[bf::long_header_size] = {};
        // The payload is written uncounted, because the header must precede it in the CRC; its CRC
        // is added later from totals.payloadcrc.
        sink = [&](const std::uint8_t* data, std::size_t count) { return writer.write_uncounted(data, count); };
        if (!writer.write_uncounted(room, sizeof room)) {
            error = writer.error();
            return false;
        }
    } else {
        scratch = scratch_file(error);
        if (!scratch) return false;
        sink = [&](const std::uint8_t* data, std::size_t count) {
            if (std::fwrite(data, 1, count, scratch.get()) == count) return true;
            writeerror = std::string("cannot write the scratch file: ") + std::strerror(errno);
            return false;
        };
    }
    PckStreamTotals totals;
    if (!pck_compresslh5_stream(source, sink, totals, input.size(), progress, level)) {
        // The message prefers a read failure, then a scratch-file failure, then the writer's own
        // error.
        error = !readerror.empty() ? readerror : !writeerror.empty() ? writeerror : writer.error();
        return false;
    }
    facts.size = totals.size;
    facts.crc = totals.crc;
    // Stored wins ties: a 100-byte input whose payload is also 100 bytes is stored, and so is an
    // empty input, since 0 >= 0.
    const bool stored = totals.payloadsize >= totals.size;
    facts.method = stored ? bf::method_stored_long : bf::method_lh5_long;
    facts.payloadsize = stored ? totals.size : totals.payloadsize;
    facts.payloadcrc = stored ? totals.crc : totals.payloadcrc;

    bf::LongHeader header;
    header.method = facts.method;
    header.outputcrc = facts.crc;
    // The header holds the original size and the payload length in 32 bits each.
    header.originalsize = static_cast<std::uint32_t>(facts.size);
    header.payloadcrc = facts.payloadcrc;
    header.payloadlength = static_cast<std::uint32_t>(facts.payloadsize);
    std::uint8_t headerbytes[bf::long_header_size];
    bf::write_long_header(headerbytes, header);

    bool ok = true;
    if (writer.seekable() && !stored) {
        // After the header is patched in, the header's CRC and then the payload's CRC are
        // combined, in their file order. count runs even when patch fails, but ok is then false.
        ok = writer.patch(start, headerbytes, sizeof headerbytes);
        writer.count(static_cast<std::uint32_t>(crc32_z(0, headerbytes, sizeof headerbytes)), sizeof headerbytes);
        writer.count(facts.payloadcrc, facts.payloadsize);
    } else {
        // Stored, or a device: the header, then the payload in order.
        if (writer.seekable()) ok = writer.cut(start, crcbefore);
        ok = ok && writer.write(headerbytes, sizeof headerbytes);
        // A stored block is copied from the input again even on a device, so the scratch file goes
        // unused in that case.
        if (ok && stored) return copy_input(writer, input, facts, error);
        if (ok) return copy_scratch(writer, scratch.get(), error);
    }
    if (!ok) error = writer.error();
    return ok;
}
