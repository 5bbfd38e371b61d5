// File input and output of the commands, and their progress line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "qarc_backgroundwriter.h"

// Reads a whole ordinary file of at most maxsize bytes; a larger one is
// refused before anything is read. False with a message in error.
bool qarc_readinput(const std::string& path, std::vector<std::uint8_t>& data, std::string& error,
                    std::uint64_t maxsize);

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

    // False with a message in error. With background, a fresh file is
    // written by a second thread (QarcBackgroundWriter), for long outputs.
    bool open(const std::string& path, std::string& error, bool background = false);
    std::FILE* stream() const { return stream_; }
    // Makes the output final. False with a message in error; a fresh file is then gone.
    bool commit(std::string& error);
    // Drops a fresh file; a device keeps what it was given.
    void abandon();

private:
    std::string path_;       // what the user named
    std::string target_;     // the name that receives the data (a link's target)
    std::string temporary_;  // the fresh file, empty when written in place
    std::FILE* stream_ = nullptr;
    int fd_ = -1;  // the fresh file's descriptor while a background writer owns stream_
    int signal_slot_ = -1;  // a terminating signal removes the fresh file
    std::unique_ptr<QarcBackgroundWriter> writer_;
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
