#pragma once
// Multicast events. Subscribing or unsubscribing replaces the handler list as a whole, so a raise
// calls exactly the handlers that were subscribed when it began, whatever they do meanwhile.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

using SubscriptionId = std::uint64_t;

namespace detail {
template <typename... Args>
struct EventCore {
    struct Entry {
        SubscriptionId id;
        std::function<void(Args...)> handler;
    };
    std::shared_ptr<const std::vector<Entry>> handlers = std::make_shared<const std::vector<Entry>>();
    SubscriptionId nextId = 1;
};
}  // namespace detail

// Unsubscribes its handler when destroyed or reset; safe to outlive the event.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<void> core, void (*unsubscribe)(void*, SubscriptionId), SubscriptionId id)
        : core_(std::move(core)), unsubscribe_(unsubscribe), id_(id) {}
    Subscription(Subscription&& other) noexcept { *this = std::move(other); }
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            core_ = std::move(other.core_);
            unsubscribe_ = other.unsubscribe_;
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset();                                  // unsubscribes now
    bool active() const { return id_ != 0 && !core_.expired(); }  // still subscribed
    SubscriptionId id() const { return id_; }      // the handler's id in its event

private:
    std::weak_ptr<void> core_;
    void (*unsubscribe_)(void*, SubscriptionId) = nullptr;
    SubscriptionId id_ = 0;
};

template <typename... Args>
class Event {
    using Core = detail::EventCore<Args...>;
    using Entry = typename Core::Entry;

public:
    using Handler = std::function<void(Args...)>;

    // Adds a handler at the end of the list; returns its id for Unsubscribe.
    SubscriptionId Subscribe(Handler handler) {
        auto next = std::make_shared<std::vector<Entry>>(*core_->handlers);
        SubscriptionId id = core_->nextId++;
        next->push_back(Entry{id, std::move(handler)});
        core_->handlers = std::move(next);
        return id;
    }

    // Subscribe, with a handle that unsubscribes when it goes away.
    [[nodiscard]] Subscription Connect(Handler handler) {
        SubscriptionId id = Subscribe(std::move(handler));
        return Subscription(std::weak_ptr<void>(core_), &UnsubscribeErased, id);
    }

    // Removes the handler with this id; unknown ids are ignored.
    void Unsubscribe(SubscriptionId id) { Remove(*core_, id); }

    // Calls every handler subscribed at this moment, in subscription order.
    void Raise(Args... args) const {
        std::shared_ptr<const std::vector<Entry>> snapshot = core_->handlers;
        for (const Entry& e : *snapshot) e.handler(args...);
    }

    bool HasSubscribers() const { return !core_->handlers->empty(); }  // any handler at all
    std::size_t SubscriberCount() const { return core_->handlers->size(); }  // number of handlers
    void Clear() { core_->handlers = std::make_shared<const std::vector<Entry>>(); }  // drops every handler

private:
    static void Remove(Core& core, SubscriptionId id) {
        const auto& current = *core.handlers;
        for (std::size_t i = 0; i < current.size(); ++i) {
            if (current[i].id != id) continue;
            auto next = std::make_shared<std::vector<Entry>>(current);
            next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
            core.handlers = std::move(next);
            return;
        }
    }
    static void UnsubscribeErased(void* core, SubscriptionId id) { Remove(*static_cast<Core*>(core), id); }

    std::shared_ptr<Core> core_ = std::make_shared<Core>();
};

inline void Subscription::Reset() {
    if (id_ == 0) return;
    if (auto core = core_.lock()) unsubscribe_(core.get(), id_);
    core_.reset();
    id_ = 0;
}

}  // namespace engine
