#pragma once
// Routines: straight-line code that runs across frames as a C++20 coroutine.
//
//   engine::Routine Blink() {
//       co_await engine::NextFrame{};
//       co_await engine::WaitForSeconds{0.3f};
//   }
//   StartRoutine(Blink());
//
// A routine runs at once up to its first wait when started; the frame loop resumes it after
// every component's Update. It belongs to the component that started it and ends when that
// component's object is hidden or destroyed.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/Coroutine.h"

namespace engine {

using RoutineId = std::uint64_t;

class Routine {
public:
    struct promise_type {
        enum class Wait { None, Frame, Seconds };
        Wait wait = Wait::None;
        std::int64_t waitFrame = 0;   // frame in which the wait began
        double resumeTime = 0;        // for Seconds: earliest time to resume

        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();   // logs the exception; the routine ends

        // Frames are recycled: once a routine of a size has ended, starting another one of that
        // size takes no heap, so components may start short routines in steady frames.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle Release() { return std::exchange(handle_, {}); }  // hands the coroutine to the scheduler

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

// Resumes in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Resumes in the first later frame whose time has reached the wait's start plus `seconds`;
// always at least one frame.
struct WaitForSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Names a started routine; empty when it already ended or never started.
struct RoutineHandle {
    RoutineId id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

}  // namespace engine
