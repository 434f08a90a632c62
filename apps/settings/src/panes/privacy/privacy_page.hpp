#pragma once
// The Device Privacy & Security page: a read-only view of the camera and
// microphone, the device's security and the grants apps hold in the user's
// workspaces. The page is read when it is built; the disk and firewall
// probes run commands, so they answer on a worker and their rows wait. A
// workspace tool that cannot be opened is said under its button.

#include "panes/frame/deed_report.hpp"
#include "panes/frame/pane_frame.hpp"
#include "panes/privacy/security_probes.hpp"
#include "panes/privacy/workspace_access.hpp"

#include <channel/channel.hpp>
#include <os_actions/privacy.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace settings::panes {

inline constexpr std::string_view open_workspace_access_button = "open-workspace-privacy";
inline constexpr std::string_view workspace_access_opened = "Opened workspace access.";
inline constexpr std::string_view workspace_access_not_opened = "Could not open workspace access: ";

// Everything the page shows; the probes are none until they answer.
struct PrivacyFacts {
  os_actions::privacy::PrivacyStatus status;
  std::string secure_boot;
  WorkspaceAccess access;
  std::optional<SecurityProbes> probes;
};

// The facts read on the window's thread: small local reads only.
PrivacyFacts load_privacy_facts(const std::filesystem::path& efivars);

// The page; its button records how opening the tool ended in `opening`.
std::unique_ptr<kavo_ui::Widget> privacy_page_content(const PrivacyFacts& facts, const SharedDeedReport& opening);

// Holds the page's facts and takes the probes' answer.
class PrivacyPane final : public PaneFrame {
public:
  // The device's firmware variables unless a folder is given.
  explicit PrivacyPane(std::optional<std::filesystem::path> efivars = std::nullopt);

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "PrivacyPane"; }

  bool probing() const { return !facts.probes; }
  // The window syncs while the probes run, so their answer shows at once.
  bool needs_idle_sync() const override { return probing(); }

private:
  std::unique_ptr<kavo_ui::Widget> view() const override;
  void take_probes();

  PrivacyFacts facts;
  std::optional<channel::Receiver<SecurityProbes>> probe_results;
  SharedDeedReport opening = std::make_shared<DeedReport>();
};

} // namespace settings::panes
