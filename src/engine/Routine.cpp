#include "engine/Routine.h"

#include <array>
#include <exception>
#include <new>
#include <string>

#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycleFrames = false;  // let the address sanitizer see every frame's lifetime
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kRecycleFrames = false;
#else
constexpr bool kRecycleFrames = true;
#endif
#else
constexpr bool kRecycleFrames = true;
#endif

// Free frames by size class, linked through their own first bytes. Per thread, so no locking;
// a frame freed on another thread than the one that made it simply joins that thread's pool.
class FramePool {
public:
    static constexpr std::size_t kGranule = 64;
    static constexpr std::size_t kClasses = 16;    // frames up to 1 KiB are recycled
    static constexpr std::size_t kKeepPerClass = 64;

    static std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

    void* Take(std::size_t size) {
        const std::size_t c = ClassOf(size);
        if (c < kClasses && free_[c]) {
            Node* n = free_[c];
            free_[c] = n->next;
            --count_[c];
            return n;
        }
        return ::operator new(c < kClasses ? (c + 1) * kGranule : size);
    }

    void Give(void* frame, std::size_t size) {
        const std::size_t c = ClassOf(size);
        if (c >= kClasses || count_[c] >= kKeepPerClass) {
            ::operator delete(frame);
            return;
        }
        free_[c] = new (frame) Node{free_[c]};
        ++count_[c];
    }

    ~FramePool();

private:
    struct Node {
        Node* next;
    };
    std::array<Node*, kClasses> free_{};
    std::array<std::size_t, kClasses> count_{};
};

// Frames can still end after the pool of their thread is gone (a scene torn down by a static
// destructor); they then go straight to the heap.
thread_local bool poolGone = false;

FramePool::~FramePool() {
    poolGone = true;
    for (Node*& head : free_) {
        while (head) {
            Node* next = head->next;
            ::operator delete(static_cast<void*>(head));
            head = next;
        }
    }
}

FramePool& Pool() {
    thread_local FramePool pool;
    return pool;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    if (!kRecycleFrames || poolGone) return ::operator new(size);
    return Pool().Take(size);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    if (!kRecycleFrames || poolGone) {
        ::operator delete(frame);
        return;
    }
    Pool().Give(frame, size);
}

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogException(std::string("Routine ended by an exception: ") + e.what());
    } catch (...) {
        Debug::LogException("Routine ended by an unknown exception");
    }
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Frame;
    p.waitFrame = Time::frameCount();
}

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Seconds;
    p.waitFrame = Time::frameCount();
    p.resumeTime = Time::timeAsDouble() + static_cast<double>(seconds);
}

}  // namespace engine
