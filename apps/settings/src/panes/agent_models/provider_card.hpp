#pragma once
// The card of hosted and compatible model providers: each provider's details
// and API key, typed into buffers the pane keeps, and the buttons bound to
// the provider actions of the Agent Models node. Key text lives only in its
// buffer until saved; the vault takes it from there.

#include "rows/setting_rows.hpp"

#include <agent_provider_config/provider_config.hpp>
#include <kavo_actions/resource.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/text_input.hpp>
#include <widget/wake_cell.hpp>

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace settings::panes {

// A provider handler's message, shown beside the buttons of that provider
// that made it: its details' or its key's.
struct ProviderLine {
  enum class Row : std::uint8_t { details, key };
  std::string provider_id;
  Row row = Row::details;
  std::string text;
};

using ProviderNoticeCell = kavo_ui::WakeCell<std::optional<ProviderLine>>;
using SharedText = std::shared_ptr<kavo_ui::TextBuffer>;

struct ProviderDetailBuffers {
  SharedText label;
  SharedText endpoint;
  SharedText model;
};

// What the pane keeps for the card for its whole life. An entry is made when
// its provider is first shown and kept, so unsaved text survives rebuilds.
class ProviderCardState {
public:
  ProviderCardState() = default;
  ProviderCardState(const ProviderCardState&) = delete;
  ProviderCardState& operator=(const ProviderCardState&) = delete;
  // Every typed key is wiped, whoever still holds its buffer.
  ~ProviderCardState();

  // The provider's detail buffers, made from the profile when it has none.
  ProviderDetailBuffers details_for(const agent_provider_config::ProviderProfile& profile);
  // The provider's key buffer, made empty when it has none.
  SharedText key_for(const std::string& provider_id);

  // Handlers hand their message to the pane through it.
  const ProviderNoticeCell& notice() const { return notice_cell; }

private:
  std::mutex details_lock;
  std::map<std::string, ProviderDetailBuffers> details;
  std::mutex keys_lock;
  std::map<std::string, SharedText> keys;
  ProviderNoticeCell notice_cell{std::nullopt};
};

// What a handler's button ends with: the message of a change made, or of a
// change that failed.
using ProviderChange = std::expected<std::string, std::string>;

// The handlers behind "Save details", "Save key" and "Remove key". Details
// that are refused (a blank name or endpoint, an endpoint agents cannot call)
// store nothing, and the fields show the stored details again.
ProviderChange save_provider_details(const std::string& provider_id, const ProviderDetailBuffers& buffers);
// The key is taken out of the buffer and the buffer left empty, whether the
// vault accepted it or not.
ProviderChange save_provider_api_key(const std::string& provider_id, kavo_ui::TextBuffer& key);
ProviderChange remove_provider_api_key(const std::string& provider_id);

// A button bound to the provider action of the built Agent Models node (on
// the provider's own node when an id is given); disabled when the node
// offers no such action.
kavo_ui::Button provider_action_button(const kavo_actions::Resource& section,
                                       std::optional<std::string_view> provider_id,
                                       std::string_view button_id,
                                       std::string_view label,
                                       std::string_view action);

// "Hosted and compatible providers": every provider of the configuration but
// the device's own, its buttons bound to the section's actions, and the
// last handler's message beside the buttons that made it.
WidgetBox providers_card(const std::shared_ptr<ProviderCardState>& state,
                         const agent_provider_config::ProviderConfig& config,
                         const kavo_actions::Resource& section,
                         const std::optional<ProviderLine>& line);

} // namespace settings::panes
