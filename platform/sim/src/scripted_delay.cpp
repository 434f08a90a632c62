/*
 * Holds a simulated operation back for the number of milliseconds its section gives under a key.
 */
#include <sim/scripted_delay.hpp>

#include <chrono>
#include <cstdint>
#include <thread>

namespace sim {

void wait_scripted_delay(const DeviceStore& store,
                         std::string_view service,
                         std::string_view operation,
                         std::string_view key,
                         const std::function<bool()>& stopped) {
  constexpr auto poll = std::chrono::milliseconds(10);
  const auto start = std::chrono::steady_clock::now();
  // The section is read again on each round, so a delay that is changed or removed takes effect
  // during the wait. An error, a missing key or a negative number ends it at once.
  while (!stopped || !stopped()) {
    auto section = store.look(service, operation);
    if (!section) {
      return;
    }
    auto delay = (*section)->find(key);
    if (delay == (*section)->end() || !delay->is_number_unsigned() ||
        std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(delay->get<std::uint64_t>())) {
      return;
    }
    std::this_thread::sleep_for(poll);
  }
}

} // namespace sim
