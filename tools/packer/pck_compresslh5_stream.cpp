// The encoder as a pipeline: workers take the input's stretches in order,
// encode them apart and hand their bits on in order, so that a stretch's
// input, match table and parse are the only large things held, whatever
// the input's size.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "ccr.h"
#include "pck_internal.h"

namespace {

using pck::stretch_lookahead;
using pck::stretch_size;
using pck::StretchBits;
constexpr std::size_t window = pck::window_size;

class Pipeline {
public:
    Pipeline(const PckSource& source, const PckSink& sink, const PckProgress& progress, PckLevel level,
             std::uint64_t expected)
        : source_(source), sink_(sink), progress_(progress), level_(level), expected_(expected), bits_(out_) {
        ccr_init(crc_);
        ccr_init(payloadcrc_);
    }

    bool run(PckStreamTotals& totals) {
        std::size_t threads = std::max(1u, std::thread::hardware_concurrency());
        if (expected_ > 0) threads = std::min<std::uint64_t>(threads, (expected_ + stretch_size - 1) / stretch_size);
        // Finished stretches wait for the ones before them; a few may, so that
        // a slow stretch does not stop the other workers at once.
        ahead_ = 2 * threads;
        std::vector<std::thread> helpers;
        for (std::size_t t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back(&Pipeline::work, this);
            } catch (const std::system_error&) {
                break;  // fewer threads: the caller takes what is left
            }
        }
        work();
        for (std::thread& t : helpers) t.join();
        if (exception_) std::rethrow_exception(exception_);
        if (failed_) return false;
        if (bitless_end_ && bits_.pending_count() == 0) bits_.put(8, 0);
        bits_.flush();
        if (!send(out_.data(), out_.size())) return false;
        ccr_final(crc_);
        ccr_final(payloadcrc_);
        totals.size = readend_.load();
        totals.crc = crc_;
        totals.payloadsize = payloadsize_;
        totals.payloadcrc = payloadcrc_;
        if (progress_) progress_(static_cast<std::size_t>(readend_), static_cast<std::size_t>(std::max<std::uint64_t>(expected_, readend_)));
        return true;
    }

private:
    struct Job {
        std::size_t index = 0;
        std::vector<std::uint8_t> view;
        std::size_t start = 0;  // the stretch's first byte within view
    };

    void work() {
        try {
            Job job;
            job.view.reserve(window + stretch_size + stretch_lookahead);
            while (take(job)) {
                StretchBits bits = pck::encode_stretch(job.view.data(), job.view.size(), job.start, level_);
                deliver(job.index, std::move(bits));
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(writemutex_);
            if (!exception_) exception_ = std::current_exception();
            fail();
        }
    }

    void fail() {
        failed_ = true;
        { std::lock_guard<std::mutex> lock(readmutex_); }
        readturn_.notify_all();
    }

    // The next stretch with its window and lookahead; false when there is
    // none or the work has failed.
    bool take(Job& job) {
        std::unique_lock<std::mutex> lock(readmutex_);
        readturn_.wait(lock, [this] { return failed_ || next_ - written_ < ahead_; });
        if (failed_ || (eof_ && start_ >= readend_)) return false;
        const std::uint64_t viewbase = start_ - std::min<std::uint64_t>(start_, window);
        job.view.assign(carry_.begin() + static_cast<std::ptrdiff_t>(viewbase - carrybase_), carry_.end());
        const std::size_t wanted = static_cast<std::size_t>(start_ - viewbase) + stretch_size + stretch_lookahead;
        while (!eof_ && job.view.size() < wanted) {
            const std::size_t have = job.view.size();
            job.view.resize(wanted);
            const long long got = source_(job.view.data() + have, wanted - have);
            if (got < 0) {
                failed_ = true;  // the workers waiting here see it when this one lets go
                readturn_.notify_all();
                return false;
            }
            job.view.resize(have + static_cast<std::size_t>(got));
            if (got == 0) {
                eof_ = true;
            } else {
                for (std::size_t at = have; at < job.view.size();) {
                    const std::size_t piece = std::min<std::size_t>(job.view.size() - at, 0x40000000u);
                    ccr_update(job.view.data() + at, static_cast<std::uint32_t>(piece), crc_);
                    at += piece;
                }
                readend_ += static_cast<std::uint64_t>(got);
            }
        }
        job.start = static_cast<std::size_t>(start_ - viewbase);
        if (job.view.size() <= job.start) return false;  // the input ended where the stretch would start
        job.index = next_++;
        start_ += stretch_size;
        // The next view's window and whatever of its stretch is read already.
        const std::uint64_t nextbase = start_ - window;
        carrybase_ = std::max(nextbase, viewbase);
        const std::size_t keep = static_cast<std::size_t>(carrybase_ - viewbase);
        if (keep < job.view.size()) {
            carry_.assign(job.view.begin() + static_cast<std::ptrdiff_t>(keep), job.view.end());
        } else {
            carry_.clear();  // the input ends in this stretch
        }
        return true;
    }

    // Appends the stretch's bits after those of the stretches before it,
    // once they are all there.
    void deliver(std::size_t index, StretchBits bits) {
        std::lock_guard<std::mutex> lock(writemutex_);
        pending_.emplace(index, std::move(bits));
        bool moved = false;
        for (auto it = pending_.find(written_); !failed_ && it != pending_.end(); it = pending_.find(written_)) {
            const StretchBits& s = it->second;
            if (bits_.pending_count() == 0 && out_.empty()) {
                if (!send(s.bytes.data(), s.bytes.size())) return fail();
            } else {
                for (const std::uint8_t b : s.bytes) bits_.put(8, b);
            }
            bits_.put(s.tailcount, s.tail);
            bitless_end_ = s.ends_in_bitless_symbols;
            if (!send(out_.data(), out_.size())) return fail();
            out_.clear();
            pending_.erase(it);
            ++written_;
            moved = true;
            if (progress_) {
                const std::uint64_t done = std::min<std::uint64_t>(written_ * stretch_size, readend_);
                progress_(static_cast<std::size_t>(done), static_cast<std::size_t>(std::max<std::uint64_t>(expected_, readend_)));
            }
        }
        if (moved) {
            { std::lock_guard<std::mutex> readlock(readmutex_); }
            readturn_.notify_all();
        }
    }

    bool send(const std::uint8_t* data, std::size_t size) {
        if (size == 0) return true;
        payloadsize_ += size;
        for (std::size_t at = 0; at < size;) {
            const std::size_t piece = std::min<std::size_t>(size - at, 0x40000000u);
            ccr_update(data + at, static_cast<std::uint32_t>(piece), payloadcrc_);
            at += piece;
        }
        return sink_(data, size);
    }

    const PckSource& source_;
    const PckSink& sink_;
    const PckProgress& progress_;
    const PckLevel level_;
    const std::uint64_t expected_;
    std::atomic<bool> failed_{false};
    std::exception_ptr exception_;

    // The reading side, under readmutex_.
    std::mutex readmutex_;
    std::condition_variable readturn_;
    std::size_t ahead_ = 2;
    std::size_t next_ = 0;      // index of the next stretch to take
    std::uint64_t start_ = 0;   // its first byte
    std::vector<std::uint8_t> carry_;  // input from carrybase_ that the next view needs
    std::uint64_t carrybase_ = 0;
    std::atomic<std::uint64_t> readend_{0};
    bool eof_ = false;
    std::uint32_t crc_ = 0;

    // The writing side, under writemutex_.
    std::mutex writemutex_;
    std::map<std::size_t, StretchBits> pending_;
    std::atomic<std::size_t> written_{0};
    std::vector<std::uint8_t> out_;
    pck::BitWriter bits_;
    bool bitless_end_ = false;  // the last stretch handed on ends in symbols of no bits
    std::uint64_t payloadsize_ = 0;
    std::uint32_t payloadcrc_ = 0;
};

}  // namespace

bool pck_compresslh5_stream(const PckSource& source, const PckSink& sink, PckStreamTotals& totals,
                            std::uint64_t expected, const PckProgress& progress, PckLevel level) {
    Pipeline pipeline(source, sink, progress, level, expected);
    return pipeline.run(totals);
}
