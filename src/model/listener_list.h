// Listeners of one source of events: each Subscribe hands back a Subscription that removes its
// listener when it goes, so an object that listens cannot be called after it is destroyed.
// Either side may go first: a subscription outliving its list does nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace model {

// Owns one listener's place in a ListenerList. Move-only; empty when default-made.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> remove) : remove_(std::move(remove)) {}
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& other) noexcept : remove_(std::exchange(other.remove_, {})) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Unsubscribe();
      remove_ = std::exchange(other.remove_, {});
    }
    return *this;
  }
  ~Subscription() { Unsubscribe(); }

  // The listener is not called again, also when this happens while the list calls listeners.
  void Unsubscribe() {
    if (auto remove = std::exchange(remove_, {})) remove();
  }
  bool Active() const { return static_cast<bool>(remove_); }

 private:
  std::function<void()> remove_;
};

template <typename Event>
class ListenerList {
 public:
  using Listener = std::function<void(const Event&)>;

  ListenerList() = default;
  // A copy starts without listeners: they subscribed to the original.
  ListenerList(const ListenerList&) : ListenerList() {}
  ListenerList& operator=(const ListenerList&) { return *this; }

  [[nodiscard]] Subscription Subscribe(Listener listener) {
    const std::uint64_t id = core_->next++;
    core_->entries.push_back({id, std::make_shared<const Listener>(std::move(listener))});
    return Subscription([weak = std::weak_ptr<Core>(core_), id] {
      if (const auto core = weak.lock()) {
        std::erase_if(core->entries, [id](const Entry& e) { return e.id == id; });
      }
    });
  }

  // Calls every listener subscribed when the call starts and still subscribed when its turn
  // comes. A listener may subscribe, unsubscribe or destroy the list's owner.
  void Notify(const Event& event) const {
    const std::shared_ptr<Core> core = core_;  // survives an owner destroyed by a listener
    const std::vector<Entry> now = core->entries;
    for (const Entry& entry : now) {
      const bool still = std::any_of(core->entries.begin(), core->entries.end(),
                                     [&](const Entry& e) { return e.id == entry.id; });
      if (still) (*entry.call)(event);
    }
  }

  size_t Count() const { return core_->entries.size(); }

 private:
  struct Entry {
    std::uint64_t id = 0;
    std::shared_ptr<const Listener> call;
  };
  struct Core {
    std::vector<Entry> entries;
    std::uint64_t next = 1;
  };
  std::shared_ptr<Core> core_ = std::make_shared<Core>();
};

}  // namespace model
