#pragma once
// A simulated answer that comes later: a device section's member says how
// many milliseconds after the wait began.

#include <sim/device_store.hpp>

#include <functional>
#include <string_view>

namespace sim {

// Waits while the section's member `key` (milliseconds since the wait began)
// says the answer comes later, or until `stopped` holds. The member is read
// again every few milliseconds, so a test that removes it ends the wait at
// once. A section that cannot be read ends the wait.
void wait_scripted_delay(const DeviceStore& store,
                         std::string_view service,
                         std::string_view operation,
                         std::string_view key,
                         const std::function<bool()>& stopped = {});

} // namespace sim
