#pragma once
// The identity root: the folder that holds this device's key material and
// certificate and the home-peer records, handed to the device-mesh tools as
// their "--identity-root". Every call looks at the environment and the disk
// again.

#include <runtime_identity/unix.hpp>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace settings {

using runtime_identity::unix::identity_root_variable;

// The error when none of the places of the identity root is known.
inline constexpr std::string_view no_identity_root_error =
    "the identity folder is unknown: neither KAVO_IDENTITY_ROOT, XDG_DATA_HOME nor HOME is set";

// $KAVO_IDENTITY_ROOT when set and not empty; else the system's identity
// folder when its "device" folder exists; else "kavo" in the user's data
// folder. Without a data folder there is none: a folder relative to the
// working folder would read, and hand the tools, whatever lies there.
std::expected<std::filesystem::path, std::string> identity_root();

} // namespace settings
