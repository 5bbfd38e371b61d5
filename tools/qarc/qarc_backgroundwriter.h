// A stream whose bytes a second thread writes to a file, so that producing
// the bytes and the system's work of taking them overlap. The thread also
// asks the system to start writing back as it goes, so that a final sync
// waits only for the tail.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <vector>

class QarcBackgroundWriter {
public:
    // Writes to fd from its current position; fd stays the caller's.
    explicit QarcBackgroundWriter(int fd);
    ~QarcBackgroundWriter();
    QarcBackgroundWriter(const QarcBackgroundWriter&) = delete;
    QarcBackgroundWriter& operator=(const QarcBackgroundWriter&) = delete;

    // The stream to write to; nullptr when the writer could not start. A
    // write fails (ferror, errno set) once the thread has met an error.
    std::FILE* stream() const { return stream_; }
    // Writes what is left (or with discard drops what is not yet written),
    // ends the thread and closes the stream. False with the first write
    // error's errno value in error.
    bool finish(int& error, bool discard = false);

private:
    struct Piece {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t size = 0;
    };
    static ssize_t take(void* cookie, const char* data, std::size_t size);
    bool hand_over();
    int failure();
    void write_pieces();

    const int fd_;
    std::FILE* stream_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> full_;                             // to be written, in order
    std::vector<std::unique_ptr<std::uint8_t[]>> free_;  // ready for the producer
    std::unique_ptr<std::uint8_t[]> current_;            // the producer's piece
    std::size_t used_ = 0;
    bool done_ = false;
    int error_ = 0;
};
