// kavo-model-manager over the "models" section: {"hardware", "recommendation",
// "models", "accelerator_setup"} in the form its snapshot prints them.
// "snapshot --format json" prints them and then moves the work in progress
// one step, so the refresh that follows a request shows what the request
// made; "install", "start", "stop", "remove" and "stage-accelerator" change
// them as the service accepts a request, and refuse one it would not take.
// A fault on "models.<verb>" fails that verb with its text on standard error;
// a "snapshot_text" member is printed in place of the snapshot. The hardware
// assessment gives the device's memory (the "hardware" section) when it does
// not name a figure of its own.

#include "tool_support.hpp"

#include <sim/hardware.hpp>
#include <sim/members.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace sim::tools {
namespace {

constexpr std::string_view models_service = "models";
constexpr std::string_view snapshot_text_key = "snapshot_text";
constexpr std::array<std::string_view, 4> snapshot_members = {
    "hardware", "recommendation", "models", "accelerator_setup"};
// Where a started model answers: the service's loopback server.
constexpr std::string_view endpoint_prefix = "http://127.0.0.1:8000/v1";
// Each snapshot moves a download on by a quarter of its size, and an
// installation by half.
constexpr std::uint64_t download_steps = 4;
constexpr std::uint8_t install_step = 50;
constexpr std::uint8_t install_done = 100;

std::string state_of(const Json& tagged) {
  return sim::text_member(tagged, "state").value_or("");
}

Json installing_phase(std::uint8_t percent) {
  return Json{{"state", "installing"}, {"message", "Verifying and unpacking the pinned release"}, {"percent", percent}};
}

// One step of a model's download or installation.
void advance_phase(Json& phase) {
  const auto state = state_of(phase);
  if (state == "downloading") {
    const auto total = sim::integer_member<std::uint64_t>(phase, "total_bytes").value_or(0);
    const auto done = sim::integer_member<std::uint64_t>(phase, "downloaded_bytes").value_or(0);
    const auto step = (total + download_steps - 1) / download_steps;
    if (done + step >= total) {
      phase = installing_phase(0);
    } else {
      phase["downloaded_bytes"] = done + step;
    }
  } else if (state == "installing") {
    const auto percent = sim::integer_member<std::uint8_t>(phase, "percent").value_or(0);
    if (percent >= install_done) {
      phase = Json{{"state", "ready"}, {"running", false}};
    } else {
      phase = installing_phase(static_cast<std::uint8_t>(std::min<int>(install_done, percent + install_step)));
    }
  }
}

// One step of the accelerator staging: queued, staging, restart required.
void advance_setup(Json& status) {
  const auto state = state_of(status);
  if (state == "queued") {
    status = Json{{"state", "staging"}};
  } else if (state == "staging") {
    status = Json{{"state", "restart_required"}};
  }
}

void advance_work(Json& section) {
  if (auto models = section.find("models"); models != section.end() && models->is_array()) {
    for (auto& model : *models) {
      if (model.is_object() && model.contains("phase") && model["phase"].is_object()) {
        advance_phase(model["phase"]);
      }
    }
  }
  if (auto setup = section.find("accelerator_setup"); setup != section.end() && setup->is_object()) {
    if (auto status = setup->find("status"); status != setup->end() && status->is_object()) {
      advance_setup(*status);
    }
  }
}

// The assessment reports the device's own memory unless the section scripts
// another figure.
Json snapshot_of(const Json& section, std::uint64_t device_memory_gib) {
  Json document = Json::object();
  for (auto member : snapshot_members) {
    if (auto found = section.find(member); found != section.end()) {
      document[std::string(member)] = *found;
    }
  }
  if (auto hardware = document.find("hardware");
      hardware != document.end() && hardware->is_object() && !hardware->contains("memory_gib")) {
    (*hardware)["memory_gib"] = device_memory_gib;
  }
  return document;
}

// The installed model with the id; null when there is none.
Json* installed_model(Json& section, std::string_view id) {
  auto models = section.find("models");
  if (models == section.end() || !models->is_array()) {
    return nullptr;
  }
  auto found = std::ranges::find_if(*models, [&](const Json& model) {
    return model.is_object() && model.contains("package") && sim::text_member(model["package"], "id") == id;
  });
  return found == models->end() ? nullptr : &*found;
}

std::string unknown_model(std::string_view id) {
  return "unknown model \"" + std::string(id) + "\"";
}

// Runs the change on the section as the verb; its refusal or the device's
// error is the tool's standard error.
Outcome change_models(const Invocation& invocation, std::string_view verb, const DeviceStore::Change& change) {
  auto changed = invocation.device.update(models_service, verb, change);
  return changed ? success() : failure(1, changed.error());
}

Outcome snapshot(const Invocation& invocation, std::span<const std::string> args) {
  if (args.size() != 2 || args[0] != "--format" || args[1] != "json") {
    return not_answered(invocation);
  }
  auto hardware = invocation.device.read(hardware_service, "snapshot");
  const auto gib = memory_gib(memory_kib(hardware ? *hardware : Json::object()));
  std::string printed;
  auto taken = invocation.device.update(models_service, "snapshot", [&](Json& section) -> Result {
    if (auto text = sim::text_member(section, snapshot_text_key)) {
      printed = *text;
      return {};
    }
    printed = snapshot_of(section, gib).dump(2) + "\n";
    advance_work(section);
    return {};
  });
  return taken ? success(printed) : failure(1, taken.error());
}

Outcome install(const Invocation& invocation, std::span<const std::string> args) {
  if (args.size() != 5 || args[0] != "--model" || args[2] != "--revision" || args[4] != "--accept-license") {
    return not_answered(invocation);
  }
  const std::string& id = args[1];
  const std::string& revision = args[3];
  return change_models(invocation, "install", [&](Json& section) -> Result {
    Json* model = installed_model(section, id);
    const Json* package = model != nullptr ? &(*model)["package"] : nullptr;
    auto recommended = section.find("recommendation");
    if (package == nullptr && recommended != section.end() && recommended->is_object() &&
        sim::text_member(*recommended, "id") == id) {
      package = &*recommended;
    }
    if (package == nullptr) {
      return std::unexpected(unknown_model(id));
    }
    if (sim::text_member(*package, "revision") != revision) {
      return std::unexpected("revision \"" + revision + "\" of \"" + id + "\" is not offered");
    }
    if (model != nullptr && state_of((*model)["phase"]) != "error") {
      return std::unexpected("model \"" + id + "\" is already installed");
    }
    const auto size = sim::integer_member<std::uint64_t>(*package, "download_bytes").value_or(0);
    Json installed{{"package", *package},
                   {"phase", {{"state", "downloading"}, {"downloaded_bytes", 0}, {"total_bytes", size}}}};
    if (model != nullptr) {
      *model = std::move(installed);
    } else {
      if (!section["models"].is_array()) {
        section["models"] = Json::array();
      }
      section["models"].push_back(std::move(installed));
    }
    return {};
  });
}

// "start" and "stop": a ready model, running or not.
Outcome
set_running(const Invocation& invocation, std::span<const std::string> args, std::string_view verb, bool running) {
  if (args.size() != 2 || args[0] != "--model") {
    return not_answered(invocation);
  }
  const std::string& id = args[1];
  return change_models(invocation, verb, [&](Json& section) -> Result {
    Json* model = installed_model(section, id);
    if (model == nullptr) {
      return std::unexpected(unknown_model(id));
    }
    Json& phase = (*model)["phase"];
    if (state_of(phase) != "ready") {
      return std::unexpected("model \"" + id + "\" is not ready");
    }
    phase = Json{{"state", "ready"}, {"running", running}};
    if (running) {
      phase["endpoint"] = Json{{"url", std::string(endpoint_prefix)}, {"model_id", id}};
    }
    return {};
  });
}

Outcome start(const Invocation& invocation, std::span<const std::string> args) {
  return set_running(invocation, args, "start", true);
}

Outcome stop(const Invocation& invocation, std::span<const std::string> args) {
  return set_running(invocation, args, "stop", false);
}

Outcome remove(const Invocation& invocation, std::span<const std::string> args) {
  if (args.size() != 2 || args[0] != "--model") {
    return not_answered(invocation);
  }
  const std::string& id = args[1];
  return change_models(invocation, "remove", [&](Json& section) -> Result {
    Json* model = installed_model(section, id);
    if (model == nullptr) {
      return std::unexpected(unknown_model(id));
    }
    auto& models = section["models"];
    models.erase(std::ranges::find_if(models, [&](const Json& entry) { return &entry == model; }));
    return {};
  });
}

Outcome stage_accelerator(const Invocation& invocation, std::span<const std::string> args) {
  if (!args.empty()) {
    return not_answered(invocation);
  }
  return change_models(invocation, "stage-accelerator", [&](Json& section) -> Result {
    auto setup = section.find("accelerator_setup");
    if (setup == section.end() || !setup->is_object()) {
      return std::unexpected("no signed accelerator stack is offered for this device");
    }
    Json& status = (*setup)["status"];
    const auto state = state_of(status);
    if (state != "available" && state != "error") {
      return std::unexpected("the accelerator setup is already " + state);
    }
    status = Json{{"state", "queued"}};
    return {};
  });
}

constexpr std::array<Verb, 6> verbs = {{
    {"snapshot", snapshot},
    {"install", install},
    {"start", start},
    {"stop", stop},
    {"remove", remove},
    {"stage-accelerator", stage_accelerator},
}};

} // namespace

Outcome run_kavo_model_manager(const Invocation& invocation) {
  return dispatch(invocation, verbs);
}

} // namespace sim::tools
