// The window build's memory policy through glibc's allocator: two heaps shared by
// all threads (mallopt), and malloc_trim on a thread of its own a second after each
// scene settles. Elsewhere (the browser's allocator) both do nothing.
#include "engine/platform/memory.h"

#if defined(__GLIBC__) && !defined(__EMSCRIPTEN__)
#include <malloc.h>
#define FW_HAS_MALLOC_TRIM 1
#endif

#include "engine/engine.h"

namespace fw {

// A second after the scene settles: its predecessor's pictures are released and
// the new ones are on the GPU, their pixels freed.
constexpr int kReturnDelayFrames = 60;

void shareHeaps() {
#ifdef FW_HAS_MALLOC_TRIM
    // The main thread's and one more: decoding allocates a picture's pixels at a
    // time, so sharing costs nothing measurable.
    mallopt(M_ARENA_MAX, 2);
#endif
}

MemoryReturn::~MemoryReturn() { wait(); }

void MemoryReturn::frame(Engine& engine) {
    const Director& director = engine.director();
    if (!director.isInTransition() && director.getRunningScene() != scene_) {
        scene_ = director.getRunningScene();
        countdown_ = kReturnDelayFrames;
    }
    if (countdown_ < 0) return;
    if (countdown_ > 0) {
        --countdown_;
        return;
    }
#ifdef FW_HAS_MALLOC_TRIM
    // One still running (after a very short scene): this one waits for it.
    if (busy_.exchange(true)) return;
    if (worker_.joinable()) worker_.join();  // done: busy_ was false
    ++returns_;
    worker_ = std::thread([this] {
        malloc_trim(0);
        busy_ = false;
    });
#endif
    countdown_ = -1;
}

void MemoryReturn::wait() {
    if (worker_.joinable()) worker_.join();
    busy_ = false;
}

}  // namespace fw
