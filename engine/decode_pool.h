// The decoding pool: worker threads that decode pictures in the order they were
// asked for, or, with no threads, the main thread decoding them in timed slices.
// Whoever runs a job writes only into it; the texture cache takes it in when done.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "picture_decode.h"
#include "texture.h"

namespace fw {

// One picture's decode, from its file's path to its pixels.
struct DecodeJob {
    enum State { Queued, Running, Done, Dropped };
    DecodeJob(std::string p, std::size_t px, std::size_t bytes) : path(std::move(p)), pixels(px), fileBytes(bytes) {}
    const std::string path;
    const std::size_t pixels;     // from the header, for the slices' estimate
    const std::size_t fileBytes;  // read whole while it decodes
    std::atomic<int> state{Queued};
    // Written by whoever runs the job, read by the main thread once state is Done.
    Texture result;
    bool ok = false;
    std::string error;

    // Begun and stopped part way (main-thread slices only): goes on from there.
    std::unique_ptr<PictureDecode> decode;

    // Claims a queued job; false when someone else has it or it was dropped.
    bool claim() {
        int expected = Queued;
        return state.compare_exchange_strong(expected, Running);
    }
    // Decodes until done, or with `timed` until `until`; true when done.
    bool run(bool timed = false, std::chrono::steady_clock::time_point until = {});
};

// Worker threads taking jobs in order: first those asked for now, then those asked
// for ahead, one of these at a time (so that they neither hold the workers nor the
// memory of several decodes at once). With no threads the queues are run by the
// main thread from pump(), wait() and settle().
class DecodePool {
public:
    explicit DecodePool(int threads) : wanted_(threads) {}
    ~DecodePool();
    DecodePool(const DecodePool&) = delete;
    DecodePool& operator=(const DecodePool&) = delete;

    int threads() const { return wanted_; }

    // A job asked for ahead goes in the later queue; one asked for again goes in the
    // first as well (whoever claims it first runs it).
    void push(const std::shared_ptr<DecodeJob>& job, bool later);

    // Main thread without workers: goes on with the oldest job asked for, or else the
    // oldest asked for ahead, for at most about `seconds`; false when there is none.
    // One stopped part way is the first taken next time.
    bool runFor(double seconds);

    // Until the job is no longer queued or running; a queued one is run here.
    void waitFor(DecodeJob& job);
    // The same for at most `seconds`, running a queued job here only when `runHere`
    // (without workers for at most `seconds` too, else whole).
    void waitFor(DecodeJob& job, double seconds, bool runHere);

private:
    static bool settled(const DecodeJob& job);
    // The oldest job still queued (dropped ones are skipped), or null. A job asked for
    // ahead is taken when none of them runs.
    std::shared_ptr<DecodeJob> take(bool block, bool& later);
    // A claimed job decoded for at most `seconds`: true when done, else queued again
    // (still in, or for the caller to put back in, its queue).
    bool runTimed(DecodeJob& job, double seconds, bool later);
    void finishJob(DecodeJob& job, bool later);
    void complete(DecodeJob& job, bool later);
    void work();

    const int wanted_;
    std::mutex mu_;
    std::condition_variable work_, done_;
    std::deque<std::shared_ptr<DecodeJob>> queue_, later_;
    bool laterRunning_ = false;
    std::vector<std::thread> workers_;
    bool stop_ = false;
};

// Worker threads for DecodeOptions::threads: kAuto picks from the machine; always 0
// where threads are not built in.
int workerCount(int asked);

}  // namespace fw
