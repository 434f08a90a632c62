#pragma once
// The two probes behind the kind dispatch of `probe_account`.

#include "account_probe/account_prober.hpp"

namespace settings {

ProbeResult probe_imap(const accounts::Account& account, std::string_view secret, const ProbeSettings& settings);
ProbeResult probe_dav(const accounts::Account& account, std::string_view secret, const ProbeSettings& settings);

} // namespace settings
