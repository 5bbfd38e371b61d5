// Writes runs of bytes that stay in place until finish() (the decoded output
// of a run, for one) to a file descriptor in order, without copying them.
// With a second core free a thread of its own does the writing, so that the
// system's work of taking the bytes overlaps the work of producing them; on
// one core a second thread only adds switches, so the bytes are written as
// they are handed over. Either way the system is asked to start writing back
// as the output grows, so that a final sync waits only for the tail.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

class QarcBackgroundWriter {
public:
    // Writes to fd from its current position; fd stays the caller's. A
    // thread is used only when the process may run on more than one core.
    explicit QarcBackgroundWriter(int fd);
    ~QarcBackgroundWriter();
    QarcBackgroundWriter(const QarcBackgroundWriter&) = delete;
    QarcBackgroundWriter& operator=(const QarcBackgroundWriter&) = delete;

    // Queues (or writes) size bytes at data; they must stay unchanged until
    // finish() returns. Once they are written, the dropsize bytes at drop
    // (whole pages of anonymous memory the caller no longer needs) are given
    // back to the system. False once a write has failed; later bytes are
    // dropped.
    bool write(const std::uint8_t* data, std::size_t size, std::uint8_t* drop = nullptr, std::size_t dropsize = 0);
    // Waits until everything queued is written (or with discard drops what
    // is not yet written) and ends the thread. False with the first write
    // error's errno value in error.
    bool finish(int& error, bool discard = false);
    // Whether a thread of its own writes the bytes.
    bool threaded() const { return thread_.joinable(); }

private:
    struct Run {
        const std::uint8_t* data;
        std::size_t size;
        std::uint8_t* drop;
        std::size_t dropsize;
    };
    int put(const Run& run);
    void write_runs();

    const int fd_;
    std::uint64_t written_ = 0;         // by whoever writes: the thread, or the caller
    std::uint64_t writeback_from_ = 0;  // the first byte not yet handed to writeback
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Run> queued_;  // to be written, in order
    bool done_ = false;
    bool discard_ = false;
    int error_ = 0;
};

// The number of cores this process may run on (at least 1).
unsigned qarc_allowed_cores();
