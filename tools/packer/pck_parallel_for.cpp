/*
 * Runs work(i) for each index below count on the calling thread and up to one helper per further
 * core, with every thread pulling indices from one shared atomic counter. Only the calling thread
 * reports progress, and report(count) follows once all threads have joined. The first exception is
 * kept and rethrown after the join.
 */
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "pck_internal.h"

namespace pck {

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& work,
                  const std::function<void(std::size_t)>& report) {
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::exception_ptr failure;
    std::mutex failurelock;
    // Takes items until none are left; the first exception stops the others.
    auto take = [&](bool caller) {
        for (std::size_t i; (i = next++) < count;) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failurelock);
                if (!failure) failure = std::current_exception();
                // Pushing next to count makes every later fetch land past the end, so items
                // already running finish but no new one starts.
                next = count;
                return;
            }
            const std::size_t done = ++finished;
            if (caller && report) report(done);
        }
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < std::min(cores, count); ++t) {
        try {
            helpers.emplace_back(take, false);
        } catch (const std::system_error&) {
            break;  // fewer threads: the caller takes what is left
        }
    }
    take(true);
    for (std::thread& t : helpers) t.join();
    if (failure) std::rethrow_exception(failure);
    if (report) report(count);
}

}  // namespace pck
