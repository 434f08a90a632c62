// Tool intents over the device's "tools" section: nothing is started; each
// intent is appended to "intents" as {"kind", "argument", "connection"}, the
// latest 100 kept.

#include <os_actions/tool_intent.hpp>

#include <sim/device_store.hpp>

namespace os_actions::tool_intent {
namespace {

constexpr std::string_view service = "tools";
constexpr std::size_t kept_intents = 100;

} // namespace

ToolIntent workspace_app_rules() {
  return ToolIntent{kind::workspace_access, workspace_view::app_rules, std::nullopt};
}

ToolIntent disks() {
  return ToolIntent{kind::disks, std::nullopt, std::nullopt};
}

ToolIntent backups() {
  return ToolIntent{kind::backups, 0, std::nullopt};
}

std::expected<void, std::string> open_tool(const ToolIntent& intent) {
  return sim::device().update(service, "open_tool", [&](sim::Json& section) -> sim::Result {
    auto& intents = section["intents"];
    if (!intents.is_array()) {
      intents = sim::Json::array();
    }
    sim::Json entry = {{"kind", intent.kind}};
    entry["argument"] = intent.argument ? sim::Json(*intent.argument) : sim::Json();
    entry["connection"] = intent.connection ? sim::Json(*intent.connection) : sim::Json();
    intents.push_back(std::move(entry));
    if (intents.size() > kept_intents) {
      intents.erase(intents.begin(), intents.begin() + static_cast<std::ptrdiff_t>(intents.size() - kept_intents));
    }
    return {};
  });
}

} // namespace os_actions::tool_intent
