// File input and output of the commands, and their progress line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>


// Reads a whole ordinary file of at most maxsize bytes; a larger one is
// refused before anything is read. False with a message in error.
bool qarc_readinput(const std::string& path, std::vector<std::uint8_t>& data, std::string& error,
                    std::uint64_t maxsize);

// An ordinary file read from its start in pieces, held to a size limit, so
// that a command's memory does not grow with its inputs.
class QarcInput {
public:
    QarcInput() = default;
    ~QarcInput();
    QarcInput(const QarcInput&) = delete;
    QarcInput& operator=(const QarcInput&) = delete;

    // Refuses anything but an ordinary file, and one larger than maxsize.
    // False with a message in error.
    bool open(const std::string& path, std::uint64_t maxsize, std::string& error);
    const std::string& path() const { return path_; }
    std::uint64_t size() const { return size_; }  // when opened
    // Up to count bytes: their number, 0 at the end, or -1 with a message in
    // error (a failed read, or a file that grew past the limit).
    long long read(std::uint8_t* buffer, std::size_t count, std::string& error);
    // Back to the start, for a second reading.
    bool rewind(std::string& error);
    // The bytes up to the next byte at or after offset that may not be zero
    // (a hole of a sparse file ends there): 0 when the file cannot tell.
    std::uint64_t zeros_from(std::uint64_t offset);
    // Moves the reading position count bytes on.
    bool skip(std::uint64_t count, std::string& error);

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t limit_ = 0;
    std::uint64_t read_ = 0;
};

// Checks that path is something a command may read: an ordinary file or a
// block device (a FIFO without a writer would hang the reader). False with a
// message in error; a missing file passes, for the reader to report.
bool qarc_readable_kind(const std::string& path, std::string& error);

// A fresh file's name beside a file of the given name: "." + name + "." +
// six random characters + ".tmp", the name cut so that the whole stays within
// 255 bytes. Only the last component is made; the directory part is kept.
std::string qarc_fresh_name(const std::string& path);

// An output file written by one rule for every command:
//  - an ordinary file or a new name: a fresh file beside it, renamed over the
//    name only when every byte is on disk;
//  - a character device or FIFO: written in place;
//  - a symbolic link: followed to its target, which the same rule then serves;
//  - anything else (a folder, a block device, a socket) is refused.
class QarcOutput {
public:
    QarcOutput() = default;
    ~QarcOutput();
    QarcOutput(const QarcOutput&) = delete;
    QarcOutput& operator=(const QarcOutput&) = delete;

    // False with a message in error.
    bool open(const std::string& path, std::string& error);
    std::FILE* stream() const { return stream_; }
    // The stream's descriptor, for writing large runs past stdio's buffer
    // (with nothing left in that buffer).
    int descriptor() const { return stream_ != nullptr ? fileno(stream_) : -1; }
    const std::string& path() const { return path_; }
    // True when the output goes to a device or FIFO, which takes its bytes in
    // order once; a fresh file can be sought in.
    bool in_place() const { return temporary_.empty(); }
    // Makes the output final. False with a message in error; a fresh file is then gone.
    bool commit(std::string& error);
    // Drops a fresh file; a device keeps what it was given.
    void abandon();

private:
    std::string path_;       // what the user named
    std::string target_;     // the name that receives the data (a link's target)
    std::string temporary_;  // the fresh file, empty when written in place
    std::FILE* stream_ = nullptr;
    int signal_slot_ = -1;  // a terminating signal removes the fresh file
};

// The bytes of an output in order, through a buffer of its own, with the
// CRC-32 of everything written so far. A failure keeps its message
// ("cannot write 'OUT': reason") in error(); every later call then fails.
class QarcStreamWriter {
public:
    explicit QarcStreamWriter(QarcOutput& output);
    QarcStreamWriter(const QarcStreamWriter&) = delete;
    QarcStreamWriter& operator=(const QarcStreamWriter&) = delete;

    bool write(const void* data, std::size_t count);
    // count zero bytes; a fresh file gets a hole where it can.
    bool zeros(std::uint64_t count);
    std::uint64_t position() const { return position_; }
    std::uint32_t crc() const { return crc_; }
    // Whether the output can be sought in (a fresh file, not a device or FIFO).
    bool seekable() const { return !output_.in_place(); }
    // Only where seekable: writes count bytes at offset, before the position,
    // leaving the position and the CRC alone; the caller accounts for them.
    bool patch(std::uint64_t offset, const void* data, std::size_t count);
    // Only where seekable: moves back to offset and drops the bytes from
    // there on. The CRC becomes crc, the caller's value for the bytes kept.
    bool cut(std::uint64_t offset, std::uint32_t crc);
    // Writes count bytes without counting them in the CRC (patched later).
    bool write_uncounted(const void* data, std::size_t count);
    // Hands the buffered bytes to the output.
    bool flush();
    // Accounts for count bytes of the given CRC written uncounted at the end.
    void count(std::uint32_t crc, std::uint64_t count);
    const std::string& error() const { return error_; }

private:
    bool fail(int reason);

    QarcOutput& output_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t position_ = 0;
    std::uint32_t crc_ = 0;
    std::string error_;
};

// Writes data as QarcOutput does. False with a message in error.
bool qarc_writeoutput(const std::string& path, const std::vector<std::uint8_t>& data, std::string& error);

// A one-line percentage on standard error, shown only when it is a terminal.
class QarcProgress {
public:
    explicit QarcProgress(std::string label);
    ~QarcProgress();
    QarcProgress(const QarcProgress&) = delete;
    QarcProgress& operator=(const QarcProgress&) = delete;
    void set_label(std::string label);
    void update(std::size_t done, std::size_t total);

private:
    std::string label_;
    bool terminal_;
    int shown_ = -1;
    bool drawn_ = false;
};
