#pragma once
// A Network pane's world for tests: a simulated device in a temporary state
// folder (the built-in one, edited as JSON), and the page read back as the
// texts a person sees.

#include "panes/network/network_pane.hpp"

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_ui/widgets/toggle.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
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

// A pane with a request cell, synced and pressed the way the window does.
struct DrivenPane {
  NetworkPane pane = NetworkPane().with_requests(DeviceLocalRequestCell(DeviceLocalRequest::none()));
  kavo_ui::StateDocument frame_document;

  void sync() {
    kavo_ui::SyncContext context;
    pane.sync(frame_document, context);
  }
  void press(std::string_view key) { ASSERT_TRUE(pane.own_document().put(kavo_ui::ObjId::root(), key, true)); }
  // Syncs until `done` holds; the pane's workers answer on their own threads.
  bool sync_until(const std::function<bool(const NetworkPane&)>& done) {
    for (int i = 0; i < 5000; ++i) {
      sync();
      if (done(pane)) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  bool joins_settle() {
    return sync_until([](const NetworkPane& p) { return p.pending_joins.empty(); });
  }
};

using kavo_test::page_texts;
using kavo_test::shows;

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

} // namespace settings::panes::testing
