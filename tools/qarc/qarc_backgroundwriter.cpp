#include "qarc_backgroundwriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Bytes after which the system is asked to start writing back what it has
// taken, so that the final sync waits only for the tail.
constexpr std::uint64_t writeback_step = std::uint64_t(1) << 20;

}  // namespace

unsigned qarc_allowed_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        const unsigned cores = std::thread::hardware_concurrency();
        return cores == 0 ? 1 : cores;
    }
    const int count = CPU_COUNT(&set);
    return count < 1 ? 1 : unsigned(count);
}

QarcBackgroundWriter::QarcBackgroundWriter(int fd) : fd_(fd) {
    if (qarc_allowed_cores() < 2) {
        return;
    }
    try {
        thread_ = std::thread(&QarcBackgroundWriter::write_runs, this);
    } catch (const std::exception&) {
        // Without a thread the caller writes inline.
    }
}

QarcBackgroundWriter::~QarcBackgroundWriter() {
    int ignored = 0;
    (void)finish(ignored, true);
}

int QarcBackgroundWriter::put(const Run& run) {
    for (std::size_t off = 0; off < run.size;) {
        const ssize_t n = ::write(fd_, run.data + off, run.size - off);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n < 0 ? errno : EIO;
        }
        off += std::size_t(n);
    }
    written_ += run.size;
    if (written_ - writeback_from_ >= writeback_step) {
        // Only a hint: a pipe or device ignores it, a file system that
        // cannot takes its time at the final sync.
        (void)sync_file_range(fd_, off_t(writeback_from_), off_t(written_ - writeback_from_), SYNC_FILE_RANGE_WRITE);
        writeback_from_ = written_;
    }
    if (run.dropsize > 0) {
        (void)madvise(run.drop, run.dropsize, MADV_DONTNEED);
    }
    return 0;
}

bool QarcBackgroundWriter::write(const std::uint8_t* data, std::size_t size, std::uint8_t* drop,
                                 std::size_t dropsize) {
    if (!thread_.joinable()) {
        if (done_) {
            return false;  // finished: nothing more reaches the file
        }
        if (error_ == 0 && size > 0) {
            error_ = put(Run{data, size, drop, dropsize});
        }
        return error_ == 0;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (error_ != 0 || done_) {
        return false;
    }
    queued_.push_back(Run{data, size, drop, dropsize});
    changed_.notify_all();
    return true;
}

bool QarcBackgroundWriter::finish(int& error, bool discard) {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
            discard_ = discard_ || discard;
        }
        changed_.notify_all();
        thread_.join();
    }
    done_ = true;
    error = error_;
    return error_ == 0;
}

void QarcBackgroundWriter::write_runs() {
    for (;;) {
        Run run{};
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !queued_.empty() || done_; });
            if (queued_.empty() || discard_ || error_ != 0) {
                queued_.clear();  // once a write failed, or the output is dropped, the rest need not go
                if (done_) {
                    return;
                }
                continue;
            }
            run = queued_.front();
            queued_.pop_front();
        }
        const int failed = put(run);
        if (failed != 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            error_ = failed;
        }
    }
}
