// The file chooser over the device's "portal" section: each opening appends
// its title to "chooser_titles" (the latest 100 kept) and answers what
// "file_chooser" scripts:
//   {"file_chooser": {"chosen": ["/etc/ssl/certs/campus-ca.pem"]}}  those files
//   {"file_chooser": {"cancelled": true}} or no "file_chooser"     cancelled
// A portal error is the fault "portal.file_chooser".

#include <runtime_portal/file_chooser.hpp>

#include <sim/device_store.hpp>
#include <sim/members.hpp>

namespace runtime_portal {
namespace {

constexpr std::string_view chooser_service = "portal";
constexpr std::size_t kept_titles = 100;

} // namespace

std::expected<std::vector<std::string>, std::string> FileChooser::open(std::string_view title) {
  std::vector<std::string> chosen;
  auto opened = sim::device().update(chooser_service, "file_chooser", [&](sim::Json& section) -> sim::Result {
    auto& titles = section["chooser_titles"];
    if (!titles.is_array()) {
      titles = sim::Json::array();
    }
    titles.push_back(std::string(title));
    if (titles.size() > kept_titles) {
      titles.erase(titles.begin(), titles.begin() + static_cast<std::ptrdiff_t>(titles.size() - kept_titles));
    }
    auto script = section.find("file_chooser");
    if (script != section.end() && script->is_object() && !sim::flag_member(*script, "cancelled").value_or(false)) {
      chosen = sim::text_list_member(*script, "chosen");
    }
    return {};
  });
  if (!opened) {
    return std::unexpected(opened.error());
  }
  return chosen;
}

} // namespace runtime_portal
