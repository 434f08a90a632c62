// The modems' SIM cards over the device's "modem" section:
//   {"sims": [{"identifier": "/org/freedesktop/ModemManager1/SIM/0", "label": "Carrier · 1234",
//              "pin": "1234", "locked": true}, …]}
// A SIM without "pin" takes the empty PIN.

#include <os_actions/modem.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

namespace os_actions::modem {
namespace {

constexpr std::string_view service = "modem";

// Turns one entry of "sims" into a MobileSim, or nullopt when it has no identifier or an empty
// one, since unlock_mobile_sim_on finds a SIM by that text.
std::optional<MobileSim> sim_of(const sim::Json& entry) {
  auto identifier = sim::text_member(entry, "identifier");
  if (!identifier || identifier->empty()) {
    return std::nullopt;
  }
  // The fallback copies the identifier, so the label has to be worked out before the identifier is
  // moved from on the next line.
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

std::expected<void, std::string> unlock_mobile_sim_on(std::string_view identifier, const secrets::SecretText& pin) {
  return sim::device().update(service, "unlock_mobile_sim_on", [&](sim::Json& section) -> sim::Result {
    auto sims = section.find("sims");
    if (sims != section.end() && sims->is_array()) {
      for (auto& entry : *sims) {
        // An entry without an identifier gives an empty optional, which compares unequal to every
        // identifier, even an empty one.
        if (!entry.is_object() || sim::text_member(entry, "identifier") != identifier) {
          continue;
        }
        // The first entry with the identifier decides the result: a wrong PIN ends the search
        // instead of trying later entries. "locked" is not consulted, so a SIM that is already
        // unlocked still needs its PIN here.
        if (sim::text_member(entry, "pin").value_or("") != pin.view()) {
          return std::unexpected("the SIM PIN was not accepted");
        }
        entry["locked"] = false;
        return {};
      }
    }
    return std::unexpected("no SIM has the identifier " + std::string(identifier));
  });
}

} // namespace os_actions::modem
