// The modems' SIM cards over the device's "modem" section:
//   {"sims": [{"identifier": "/org/freedesktop/ModemManager1/SIM/0", "label": "Carrier · 1234"}, …]}

#include <os_actions/modem.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

namespace os_actions::modem {
namespace {

constexpr std::string_view service = "modem";

std::optional<MobileSim> sim_of(const sim::Json& entry) {
  auto identifier = sim::text_member(entry, "identifier");
  if (!identifier || identifier->empty()) {
    return std::nullopt;
  }
  auto label = sim::text_member(entry, "label").value_or(*identifier);
  return MobileSim{std::move(*identifier), std::move(label)};
}

} // namespace

std::expected<std::vector<MobileSim>, std::string> list_mobile_sims() {
  auto section = sim::device().read(service, "list_mobile_sims");
  if (!section) {
    return std::unexpected(section.error());
  }
  return sim::list_member(*section, "sims", service, "SIM list", sim_of);
}

} // namespace os_actions::modem
