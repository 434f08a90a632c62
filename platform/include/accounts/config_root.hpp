#pragma once
// The folder of the account store, the sync statuses and the secret vault:
// the program's own configuration folder.

#include <settings_store/config_root.hpp>

namespace accounts {

using settings_store::config_root;

} // namespace accounts
