#pragma once
// The About page: this device's name and system, its identity with the
// backup of it, and its hardware, read when the pane is made. A backup tool
// that cannot be opened is said under its button.

#include "panes/about/this_device.hpp"
#include "panes/frame/deed_report.hpp"
#include "panes/frame/pane_frame.hpp"
#include "workers/pending_answer.hpp"

#include <widget/widget.hpp>

#include <memory>
#include <string_view>

namespace settings::panes {

inline constexpr std::string_view identity_backup_button = "about.identity-backup.button";
inline constexpr std::string_view backup_opened = "Opened the identity backup tool.";
inline constexpr std::string_view backup_not_opened = "Could not open the identity backup tool: ";
// What the identity's rows say until it has been read.
inline constexpr std::string_view identity_loading_text = "Loading…";

// The page; its button records how opening the tool ended in `backup`.
// Until the identity is read, its rows say so.
std::unique_ptr<kavo_ui::Widget>
about_page_content(const ThisDevice& device, const SharedDeedReport& backup, bool identity_read = true);

// The facts of the files come with the pane; the identity is read by its
// worker from the first sync, since a fresh profile's first read writes the
// default identity.
class AboutPane final : public PaneFrame {
public:
  explicit AboutPane(ThisDevice device);

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override;
  std::string_view type_name() const override { return "AboutPane"; }
  // A picture of the page waits for the identity.
  bool needs_idle_sync() const override { return !identity_read; }

  // The identity has been read.
  bool knows_identity() const { return identity_read; }

private:
  std::unique_ptr<kavo_ui::Widget> view() const override;
  void take_identity_read();

  ThisDevice device;
  bool identity_read = false;
  PendingAnswer<DeviceIdentity> identity_reading;
  SharedDeedReport backup = std::make_shared<DeedReport>();
};

} // namespace settings::panes
