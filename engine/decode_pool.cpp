// Decode jobs and the pool that runs them: a job is claimed by one thread at a
// time (its state an atomic), the queues are guarded by one mutex, and a worker
// that finds nothing waits on `work_` until a job is pushed or the pool stops.
#include "decode_pool.h"

#include <algorithm>

#ifndef FW_DECODE_THREADS
// Decodes pictures from two queues, one for those wanted now and one for those asked for ahead.
// Whoever claims a job runs it: a worker, the main thread in a timed slice, or a caller that waits
// for it. A finished job becomes Done and the waiters are woken, while one whose slice ran out
// becomes Queued again with its decoder kept. A waiter leaves the job's queue entry where it is,
// since take() discards entries it cannot claim.
#define FW_DECODE_THREADS 1
#endif

namespace fw {

// True means finished, not successful: a failed decode also returns true, with ok false and error
// set. On More the decoder stays in the job, and the next call goes on from there.
bool DecodeJob::run(bool timed, std::chrono::steady_clock::time_point until) {
    if (!decode) decode = openPicture(path);
    const PictureDecode::Result r = decode->run(timed, until);
    if (r == PictureDecode::More) return false;
    ok = r == PictureDecode::Done;
    if (ok) {
        result.width = decode->width();
        result.height = decode->height();
        result.rgba = std::move(decode->pixels());
    } else {
        error = decode->error();
    }
    decode.reset();
    return true;
}

DecodePool::~DecodePool() {
    {
        // Set under the mutex so that a worker about to wait cannot miss it. take() looks at stop_
        // only when it finds no job to hand out, so queued jobs are still decoded before the
        // threads end.
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void DecodePool::push(const std::shared_ptr<DecodeJob>& job, bool later) {
    {
        std::lock_guard<std::mutex> lock(mu_);
        (later ? later_ : queue_).push_back(job);
        // Threads start with the first job: an engine that never loads a picture makes none.
        while (static_cast<int>(workers_.size()) < wanted_) workers_.emplace_back([this] { work(); });
    }
    work_.notify_one();
}

bool DecodePool::runFor(double seconds) {
    bool later = false;
    std::shared_ptr<DecodeJob> job = take(false, later);
    if (!job) return false;
    if (runTimed(*job, seconds, later)) return true;
    // take() removed the job from its queue, so it goes back to the front of the same one.
    std::lock_guard<std::mutex> lock(mu_);
    (later ? later_ : queue_).push_front(std::move(job));
    return true;
}

void DecodePool::waitFor(DecodeJob& job) {
    if (job.claim()) {
        finishJob(job, false);
        return;
    }
    std::unique_lock<std::mutex> lock(mu_);
    done_.wait(lock, [&] { return settled(job); });
}

void DecodePool::waitFor(DecodeJob& job, double seconds, bool runHere) {
    if (runHere && job.claim()) {
        if (wanted_ > 0) finishJob(job, false);
        else runTimed(job, seconds, false);
        return;
    }
    std::unique_lock<std::mutex> lock(mu_);
    done_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return settled(job); });
}

bool DecodePool::settled(const DecodeJob& job) {
    return job.state.load() == DecodeJob::Done || job.state.load() == DecodeJob::Dropped;
}

std::shared_ptr<DecodeJob> DecodePool::take(bool block, bool& later) {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
        while (!queue_.empty()) {
            std::shared_ptr<DecodeJob> job = std::move(queue_.front());
            queue_.pop_front();
            if (job->claim()) {
                later = false;
                return job;
            }
        }
        if (!laterRunning_) {
            while (!later_.empty()) {
                std::shared_ptr<DecodeJob> job = std::move(later_.front());
                later_.pop_front();
                if (!job->claim()) continue;
                later = laterRunning_ = true;
                return job;
            }
        }
        if (!block || stop_) return nullptr;
        work_.wait(lock);
    }
}

bool DecodePool::runTimed(DecodeJob& job, double seconds, bool later) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    if (job.run(true, until)) {
        complete(job, later);
        return true;
    }
    std::lock_guard<std::mutex> lock(mu_);
    job.state.store(DecodeJob::Queued);
    if (later) laterRunning_ = false;
    return false;
}

void DecodePool::finishJob(DecodeJob& job, bool later) {
    job.run();
    complete(job, later);
}

void DecodePool::complete(DecodeJob& job, bool later) {
    {
        // Under the mutex, so that a waiter between its check and its sleep cannot miss the
        // change. The result is written before Done is stored.
        std::lock_guard<std::mutex> lock(mu_);
        job.state.store(DecodeJob::Done);
        if (later) laterRunning_ = false;
    }
    done_.notify_all();
    // take() passed over the later queue while this job ran, so a worker is woken to look again.
    if (later) work_.notify_one();
}

void DecodePool::work() {
    bool later = false;
    while (std::shared_ptr<DecodeJob> job = take(true, later)) finishJob(*job, later);
}

int workerCount(int asked) {
#if FW_DECODE_THREADS
    if (asked != DecodeOptions::kAuto) return std::clamp(asked, 0, 16);
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // One core is left for the main thread: 8 cores give 4 workers, 2 give 1, and an unknown count
    // (0) also gives 1.
    return std::clamp(cores - 1, 1, 4);
#else
    (void)asked;
    return 0;
#endif
}

}  // namespace fw
