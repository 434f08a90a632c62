#pragma once
// A Network pane's world for tests: a simulated device in a temporary state
// folder (the built-in one, edited as JSON), and the page read back as the
// texts a person sees.

#include "actions/state_values.hpp"
#include "operations/operation_text.hpp"
#include "panes/network/network_keys.hpp"
#include "panes/network/network_pane.hpp"

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/recorded_status.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/text_input.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace settings::panes::testing {

using Json = nlohmann::ordered_json;

class NetworkDevice {
public:
  NetworkDevice() { kavo_test::write_device(sandbox, sim::default_document().dump(2)); }

  Json document() const { return Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox))); }
  Json network() const { return document()["network"]; }
  void edit(const std::function<void(Json&)>& change) {
    auto changed = document();
    change(changed);
    kavo_test::write_device(sandbox, changed.dump(2));
  }
  void edit_network(const std::function<void(Json&)>& change) {
    edit([&](Json& d) { change(d["network"]); });
  }
  void fault(const std::string& operation, const std::string& text) {
    edit([&](Json& d) { d["faults"]["network." + operation] = text; });
  }

  kavo_test::XdgSandbox sandbox;
};

using kavo_test::page_texts;
using kavo_test::shows;

// A pane with a request cell, synced and pressed the way the window does.
// Its workers wait until `settle` runs them on the test's thread.
struct DrivenPane {
  explicit DrivenPane(NetworkPane built = NetworkPane())
      : pane(std::move(built).with_requests(DeviceLocalRequestCell(DeviceLocalRequest::none()))) {
    pane.use_workers(WorkerStarter::holding(workers));
  }

  std::shared_ptr<HeldWorkers> workers = std::make_shared<HeldWorkers>();
  NetworkPane pane;
  kavo_ui::StateDocument frame_document;

  void sync() {
    kavo_ui::SyncContext context;
    pane.sync(frame_document, context);
  }
  void press(std::string_view key) { ASSERT_TRUE(pane.own_document().put(kavo_ui::ObjId::root(), key, true)); }
  // Syncs, then runs the workers started and takes their results until
  // none is left. A pane outside a window moves its records on as its sync
  // ends, so a worker's answer reaches the page at the sync after that.
  void settle() {
    do {
      sync();
      sync();
    } while (workers->run_all() > 0);
  }
  std::vector<std::string> texts() const { return kavo_test::page_texts(*pane.fresh_page()); }
  // The network row that is open; none when every row is closed.
  std::optional<std::string> open_row() const {
    auto ssid = read_state_text(pane.own_document(), kavo_ui::ObjId::root(), network_keys::expanded);
    return ssid && !ssid->empty() ? ssid : std::nullopt;
  }
  // Opens a row as a click elsewhere does: through the row's key.
  void open(std::optional<std::string> ssid) {
    put_state_string(pane.own_document(), network_keys::expanded, ssid.value_or(""));
    sync();
  }
  // The buffer behind the password field the page shows under `widget_id`.
  SecretBuffer password_buffer(const std::string& widget_id) const {
    auto page = pane.fresh_page();
    const auto* field = kavo_test::find_control<kavo_ui::TextInput>(*page, widget_id);
    return field ? field->external_buffer() : nullptr;
  }
  // Types into the open row's password field.
  void type_password(std::string_view ssid, std::string_view password) {
    auto page = pane.fresh_page();
    auto* field = kavo_test::find_widget<kavo_ui::TextInput>(*page, "settings.network.password." + std::string(ssid));
    ASSERT_NE(field, nullptr) << ssid;
    field->insert(password);
  }
};

// A pane attached to cells of its own, as the pane factory attaches it.
// Its workers wait until `settle` runs them on the test's thread.
struct AttachedPane {
  AttachedPane() { pane.use_workers(WorkerStarter::holding(workers)); }

  DeviceLocalRequestCell requests{DeviceLocalRequest::none()};
  kavo_test::RecordedStatus status;
  NetworkPane pane = NetworkPane().with_requests(requests).with_status(status.records);
  std::shared_ptr<HeldWorkers> workers = std::make_shared<HeldWorkers>();
  kavo_ui::StateDocument frame_document;

  void sync() {
    // The window moves the records on before its pages sync.
    status.records->advance();
    kavo_ui::SyncContext context;
    pane.sync(frame_document, context);
  }
  void settle() {
    do {
      sync();
    } while (workers->run_all() > 0);
    // The answers of the last workers reach the page at the sync after.
    sync();
  }
  // Another section was shown and this one again: a new page on the same
  // records, whose workers wait as the first page's do.
  void open_again() {
    pane = NetworkPane().with_requests(requests).with_status(status.records);
    pane.use_workers(WorkerStarter::holding(workers));
    sync();
  }
  std::optional<bool> key(std::string_view name) const {
    auto value = pane.own_document().get(kavo_ui::ObjId::root(), name);
    return value && *value && (*value)->scalar() ? (*value)->scalar()->as_bool() : std::nullopt;
  }
  std::vector<std::string> texts() const { return page_texts(*pane.fresh_page()); }
  // The networks the Wi-Fi card lists, by their Connect buttons.
  std::vector<std::string> listed_networks() const {
    auto page = pane.fresh_page();
    std::vector<std::string> ids;
    for (const auto* button : kavo_test::find_all<kavo_ui::Button>(*page)) {
      if (auto id = button->id(); id && id->starts_with("settings.network.connect.")) {
        ids.push_back(*id);
      }
    }
    return ids;
  }
};

// The canonical text of a Network operation.
inline std::string text_of(const NetworkOperation& operation) {
  return encode_network_operation(network_operation::kind, operation);
}

// The texts that follow `label` directly (a value row's value).
inline std::string value_after(const std::vector<std::string>& texts, const std::string& label) {
  auto found = std::find(texts.begin(), texts.end(), label);
  return found == texts.end() || found + 1 == texts.end() ? std::string("<none>") : *(found + 1);
}

// The first widget of type W whose presence key (a control's name) or id is `name`.
template <class W> const W* find_control(const kavo_ui::Widget& widget, const std::string& name) {
  if (const auto* found = dynamic_cast<const W*>(&widget);
      found && (found->presence_key() == name || found->id() == name)) {
    return found;
  }
  for (const auto* child : widget.children()) {
    if (const auto* found = find_control<W>(*child, name)) {
      return found;
    }
  }
  return nullptr;
}

// Whether the control named `id` is there and takes input; none when the
// page lacks it.
inline std::optional<bool> enabled(const NetworkPane& pane, const std::string& id) {
  auto page = pane.fresh_page();
  if (const auto* toggle = find_control<kavo_ui::Toggle>(*page, id)) {
    return toggle->is_enabled();
  }
  if (const auto* button = find_control<kavo_ui::Button>(*page, id)) {
    return button->is_enabled();
  }
  return std::nullopt;
}

} // namespace settings::panes::testing
