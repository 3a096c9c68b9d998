#include "engine/Routine.h"

#include <exception>
#include <string>

#include "engine/Log.h"
#include "engine/Time.h"

namespace engine {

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
