#pragma once
// Work spread over threads: job(0) .. job(n - 1) run on the calling thread and on up to
// threads - 1 others, each thread taking the next job not yet taken. A few helper threads are kept
// from one run to the next (a map frame runs a dozen); a run asked for while they are busy (from
// within a job, or from another thread) starts threads of its own, and a thread that starts late,
// or not at all, leaves its jobs to the others.
#include <algorithm>
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace bvthreads {

// Runs take() on the calling thread and on up to 'helpers' kept threads and returns when all are
// done; false, with nothing run, when the kept threads are in use.
bool RunOnKeptThreads(int helpers, const std::function<void()>& take);

template <typename Job>
void RunAtOnce(int n, int threads, const Job& job)
{
    std::atomic<int> next{0};
    const auto take = [&] {
        for (int k = next++; k < n; k = next++)
            job(k);
    };
    const int helpers = std::clamp(threads - 1, 0, std::max(0, n - 1));
    if (helpers == 0) {
        take();
        return;
    }
    if (RunOnKeptThreads(helpers, take))
        return;
    std::vector<std::thread> workers;
    workers.reserve(static_cast<size_t>(helpers));
    for (int k = 0; k < helpers; ++k) {
        try {
            workers.emplace_back(take);
        } catch (const std::system_error&) {
            break;
        }
    }
    take();
    for (std::thread& worker : workers)
        worker.join();
}

} // namespace bvthreads
