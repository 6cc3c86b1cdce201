#pragma once

#include <QThreadPool>

#include <functional>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace platform::framework {

// Runs `job` on one of the pool's threads. Qt hands work to its threads through futexes that
// ThreadSanitizer does not see; in a build with the sanitizer the hand-over is told to it, so
// that what the job was given reads as handed over, not shared.
inline void StartPoolJob(QThreadPool& pool, std::function<void()> job)
{
#if defined(__SANITIZE_THREAD__)
    // Everything the pool's thread reads of the job is made before the release.
    static char handOver;
    std::function<void()> run = [job = std::move(job)] {
        __tsan_acquire(&handOver);
        job();
    };
    __tsan_release(&handOver);
    pool.start(std::move(run));
#else
    pool.start(std::move(job));
#endif
}

}  // namespace platform::framework
