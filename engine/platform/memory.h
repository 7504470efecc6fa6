// The window build's memory policy: every thread's allocations in two heaps, and
// the pages a scene leaves free handed back to the system a second after each
// scene change. Both do nothing where the allocator has no such calls (the browser).
#pragma once

#include <atomic>
#include <thread>

namespace fw {

class Engine;

// Before the window build starts any thread: every thread's allocations come from
// two heaps in all. Left alone, the allocator gives each thread (the decoders, the
// graphics driver's own) a heap of its own, and the pages freed in each are too
// scattered to hand back, so resident memory creeps up play after play. Does
// nothing where the allocator has no such setting (the browser).
void shareHeaps();

// Hands the memory a scene's pictures and nodes leave free back to the system, on
// a thread of its own, a second after each scene change. Without it the allocator
// keeps the pages of every scene's pictures, and a long session creeps up. Does
// nothing where the allocator cannot (the browser).
class MemoryReturn {
public:
    MemoryReturn() = default;
    ~MemoryReturn();
    MemoryReturn(const MemoryReturn&) = delete;
    MemoryReturn& operator=(const MemoryReturn&) = delete;
    // Once a frame, after the engine's step.
    void frame(Engine& engine);
    // Times the memory was handed back so far.
    int returns() const { return returns_; }
    // Until the one running, if any, is over.
    void wait();

private:
    const void* scene_ = nullptr;  // the running scene last seen settled
    int countdown_ = -1;           // frames until the next return, -1 for none
    int returns_ = 0;
    std::thread worker_;
    std::atomic<bool> busy_{false};
};

}  // namespace fw
