#include "operation_kinds/operation_kinds.hpp"

namespace settings::operation_kinds {
namespace {

// The compact model of the default device in another phase.
Json compact_in(Json phase) {
  Json model = {{"package",
                 {{"id", "kavo-compact-3b"},
                  {"name", "Kavo Compact 3B"},
                  {"description", "A small model for quick replies and short summaries."},
                  {"source", "https://models.kavo.so/kavo-compact-3b"},
                  {"revision", "2026.09.2"},
                  {"license", "Apache-2.0"},
                  {"license_url", "https://www.apache.org/licenses/LICENSE-2.0"},
                  {"download_bytes", 2147483648},
                  {"installed_bytes", 2469606195},
                  {"vision", false},
                  {"face_recognition", false}}},
                {"phase", std::move(phase)}};
  return {{"models", {{"models", Json::array({std::move(model)})}}}};
}

} // namespace

std::vector<KindRow> agent_models_rows() {
  const std::string section = "settings.section:agent_models";
  const std::string compact = "settings.agent-model:kavo-compact-3b";
  return {
      {.name = "a local model started while another section shows",
       .section = SettingsSection::agent_models,
       .asked = {compact, "start"},
       .held = {"models.start"},
       .answer = "succeeded: Start request accepted by the local model manager",
       .system = {{"/models/models/0/phase/running", true}}},
      {.name = "a running local model stopped while the section is opened again",
       .section = SettingsSection::agent_models,
       .asked = {compact, "stop"},
       .held = {"models.stop"},
       .page = PageGoes::same_section_again,
       .device = compact_in({{"state", "ready"}, {"running", true}}),
       .answer = "succeeded: Stop request accepted by the local model manager",
       .system = {{"/models/models/0/phase/running", false}}},
      {.name = "a local model removed while the page is built anew",
       .section = SettingsSection::agent_models,
       .asked = {compact, "remove"},
       .held = {"models.remove"},
       .page = PageGoes::rebuilt,
       .answer = "succeeded: Remove… request accepted by the local model manager",
       .system = {{"/models/models", Json::array()}}},
      {.name = "the recommended model's license accepted and its download started while another section shows",
       .section = SettingsSection::agent_models,
       .asked = {"settings.agent-model-recommendation:kavo-assist-8b", "install"},
       .held = {"models.install"},
       .answer = "succeeded: Model installation request accepted by the local model manager",
       .system = {{"/models/models/1/package/id", "kavo-assist-8b"}}},
      {.name = "a failed installation retried while the section is opened again",
       .section = SettingsSection::agent_models,
       .asked = {compact, "retry"},
       .held = {"models.install"},
       .page = PageGoes::same_section_again,
       .device = compact_in({{"state", "error"}, {"message", "checksum mismatch"}}),
       .answer = "succeeded: Retry install request accepted by the local model manager",
       .system = {{"/models/models/0/phase/message", nullptr}}},
      {.name = "the accelerator support staged while another section shows",
       .section = SettingsSection::agent_models,
       .asked = {section, "stage-accelerator"},
       .held = {"models.stage-accelerator"},
       .device = {{"models", {{"accelerator_setup", {{"status", {{"state", "available"}}}}}}}},
       .answer = "succeeded: Accelerator setup request accepted by the local model manager"},
      {.name = "a local model the service refuses to start while the page is built anew",
       .section = SettingsSection::agent_models,
       .asked = {compact, "start"},
       .held = {"models.start"},
       .page = PageGoes::rebuilt,
       .device = {{"faults", {{"models.start", "the accelerator is busy"}}}},
       .answer = "failed: Start failed: …",
       .system = {{"/models/models/0/phase/running", false}}},
  };
}

} // namespace settings::operation_kinds
