#pragma once
// The identity root: the folder that holds this device's key material and
// certificate and the home-peer records, handed to the device-mesh tools as
// their "--identity-root". Every call looks at the environment and the disk
// again.

#include <runtime_identity/unix.hpp>

#include <filesystem>

namespace settings {

using runtime_identity::unix::identity_root_variable;

// $KAVO_IDENTITY_ROOT when set (even empty); else the system's identity
// folder when its "device" folder exists; else "kavo" in the user's data
// folder (".local/share/kavo" when there is none).
std::filesystem::path identity_root();

} // namespace settings
