#pragma once
// The stored form of a display configuration, shared by the configuration
// store and the compositor's transaction store.

#include <settings_store/display_config.hpp>

#include <sim/device_store.hpp>

namespace settings_store::hardware {

// {"eDP-1": {"enabled": …, "primary": …, "scale": …, "mode": … or null, …}, …}
DisplayConfig config_of_json(const sim::Json& stored);
sim::Json config_json(const DisplayConfig& config);

// Moves a waiting transaction on (applied, or restored after its deadline)
// before the configuration or the outputs are read.
void settle_display_transaction();

} // namespace settings_store::hardware
