#pragma once
// A wake cell: a shared handle to one value that any holder may replace and
// any holder may read. Copies of a cell share the value; it goes with the last
// copy. The same record is the state of the toolkit's stateful controls.

#include <kavo_ui/wake.hpp>
#include <logging/log.hpp>

#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

namespace kavo_ui {

template <class T> class WakeCell {
public:
  explicit WakeCell(T initial) : inner(std::make_shared<LocalStateInner<T>>(std::move(initial))) {}

  // Replaces the value and returns the new generation, or none when the wake
  // handle refuses, the generation is exhausted, or storing the value threw;
  // in each case the value is dropped and the cell stays as it was, usable.
  std::optional<std::uint64_t> publish(T value) const {
    if (!inner->wake.authorize_publication()) {
      return std::nullopt;
    }
    std::unique_lock guard(inner->lock);
    if (inner->generation == std::numeric_limits<std::uint64_t>::max()) {
      return std::nullopt;
    }
    try {
      inner->value = std::move(value);
    } catch (const std::exception& e) {
      logging::warn("kavo_ui::wake_cell", "could not store a published value", {{"error", e.what()}});
      return std::nullopt;
    } catch (...) {
      logging::warn("kavo_ui::wake_cell", "could not store a published value", {{"error", "unknown"}});
      return std::nullopt;
    }
    inner->generation += 1;
    return inner->generation;
  }

  // A copy of the current value, taken under the read lock.
  T snapshot() const {
    std::shared_lock guard(inner->lock);
    return inner->value;
  }

  // The shared record, for the controls built over the cell.
  const std::shared_ptr<LocalStateInner<T>>& state() const { return inner; }

private:
  std::shared_ptr<LocalStateInner<T>> inner;
};

// A record of its own for one stateful control, shared with no cell: the
// control starts at `value` and keeps what the person changes.
template <class T> std::shared_ptr<LocalStateInner<T>> local_state(T value) {
  return std::make_shared<LocalStateInner<T>>(std::move(value));
}

// Takes a request out of a cell of optional values: a snapshot, and when it
// holds something, none published back before the caller acts on the copy.
// When that publication is refused nothing is taken: the request stays in
// the cell for the next take, so it is carried out once.
template <class T> std::optional<T> take(const WakeCell<std::optional<T>>& cell) {
  std::optional<T> request = cell.snapshot();
  if (!request || !cell.publish(std::nullopt)) {
    return std::nullopt;
  }
  return request;
}

} // namespace kavo_ui
