// The address opener over the device's "portal" section: nothing is opened;
// each address is appended to "opened_uris", the latest 100 kept.

#include <runtime_portal/open_uri.hpp>

#include <sim/device_store.hpp>

namespace runtime_portal {
namespace {

constexpr std::string_view service = "portal";
constexpr std::size_t kept_uris = 100;

} // namespace

std::expected<void, std::string> OpenUri::open(std::string_view uri) {
  return sim::device().update(service, "open_uri", [&](sim::Json& section) -> sim::Result {
    auto& opened = section["opened_uris"];
    if (!opened.is_array()) {
      opened = sim::Json::array();
    }
    opened.push_back(std::string(uri));
    if (opened.size() > kept_uris) {
      opened.erase(opened.begin(), opened.begin() + static_cast<std::ptrdiff_t>(opened.size() - kept_uris));
    }
    return {};
  });
}

} // namespace runtime_portal
