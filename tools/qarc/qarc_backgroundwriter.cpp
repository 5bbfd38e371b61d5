#include "qarc_backgroundwriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Bytes a piece holds, and pieces in flight: the producer copies into one
// while the thread writes the others.
constexpr std::size_t piece_size = std::size_t(1) << 20;
constexpr std::size_t piece_count = 4;
// Bytes after which the thread asks the system to start writing back what
// it has written, so that the final sync waits only for the tail.
constexpr std::uint64_t writeback_step = std::uint64_t(1) << 20;

}  // namespace

QarcBackgroundWriter::QarcBackgroundWriter(int fd) : fd_(fd) {
    try {
        for (std::size_t i = 0; i < piece_count; ++i) {
            free_.push_back(std::make_unique<std::uint8_t[]>(piece_size));
        }
        current_ = std::move(free_.back());
        free_.pop_back();
        thread_ = std::thread(&QarcBackgroundWriter::write_pieces, this);
    } catch (const std::exception&) {
        free_.clear();
        current_.reset();
        return;
    }
    const cookie_io_functions_t functions{nullptr, &QarcBackgroundWriter::take, nullptr, nullptr};
    stream_ = fopencookie(this, "wb", functions);
    if (stream_ != nullptr) {
        // Every fwrite reaches take() as it is: no second copy in stdio.
        std::setvbuf(stream_, nullptr, _IONBF, 0);
    }
}

QarcBackgroundWriter::~QarcBackgroundWriter() {
    int ignored = 0;
    (void)finish(ignored, true);
}

ssize_t QarcBackgroundWriter::take(void* cookie, const char* data, std::size_t size) {
    auto* self = static_cast<QarcBackgroundWriter*>(cookie);
    std::size_t taken = 0;
    while (taken < size) {
        if (self->used_ == piece_size && !self->hand_over()) {
            break;
        }
        const std::size_t now = std::min(size - taken, piece_size - self->used_);
        std::memcpy(self->current_.get() + self->used_, data + taken, now);
        self->used_ += now;
        taken += now;
    }
    if (taken < size) {
        errno = self->failure();
        return 0;  // stdio marks the stream as failed
    }
    return ssize_t(size);
}

int QarcBackgroundWriter::failure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

bool QarcBackgroundWriter::hand_over() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (error_ == 0) {
        full_.push_back(Piece{std::move(current_), used_});
        changed_.notify_all();
        changed_.wait(lock, [this] { return !free_.empty() || error_ != 0; });
    }
    if (error_ != 0) {
        return false;
    }
    current_ = std::move(free_.back());
    free_.pop_back();
    used_ = 0;
    return true;
}

bool QarcBackgroundWriter::finish(int& error, bool discard) {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (discard) {
                full_.clear();  // the file is about to go: nothing more need reach it
            } else if (used_ > 0 && error_ == 0) {
                full_.push_back(Piece{std::move(current_), used_});
                used_ = 0;
            }
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    if (stream_ != nullptr) {
        std::fclose(stream_);  // the cookie stream; the descriptor stays open
        stream_ = nullptr;
    }
    error = error_;
    return error_ == 0;
}

void QarcBackgroundWriter::write_pieces() {
    std::uint64_t written = 0;
    std::uint64_t writeback_from = 0;
    int failed = 0;  // once a write failed, the rest is dropped
    for (;;) {
        Piece piece;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !full_.empty() || done_; });
            if (full_.empty()) {
                return;
            }
            piece = std::move(full_.front());
            full_.pop_front();
        }
        for (std::size_t off = 0; failed == 0 && off < piece.size;) {
            const ssize_t n = ::write(fd_, piece.data.get() + off, piece.size - off);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                failed = n < 0 ? errno : EIO;
                break;
            }
            off += std::size_t(n);
        }
        written += piece.size;
        if (failed == 0 && written - writeback_from >= writeback_step) {
            // Only a hint: a file system that cannot takes its time at the final sync.
            (void)sync_file_range(fd_, off_t(writeback_from), off_t(written - writeback_from),
                                  SYNC_FILE_RANGE_WRITE);
            writeback_from = written;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed != 0 && error_ == 0) {
            error_ = failed;
        }
        free_.push_back(std::move(piece.data));
        changed_.notify_all();
    }
}
