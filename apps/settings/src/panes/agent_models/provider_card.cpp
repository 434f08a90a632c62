/*
 * Builds the card of providers that are not local and carries out the changes some of its buttons
 * make. providers_card walks the configuration and add_provider lays out each provider, with text
 * fields over buffers that ProviderCardState keeps between builds. A click then takes one of two
 * paths: a button from provider_action_button dispatches an action of the section, while one from
 * handler_button calls a save or remove function below. Such a function answers with a
 * ProviderChange, whose text is published through the notice cell for the pane to pass back as
 * `line`.
 */
#include "panes/agent_models/provider_card.hpp"

#include "actions/control_button.hpp"
#include "agent_providers/provider_edits.hpp"
#include "panes/agent_models/model_widgets.hpp"
#include "rows/secret_field.hpp"
#include "rows/status_line.hpp"
#include "section_nodes/agent_models_resource.hpp"
#include "text/text_bounds.hpp"
#include "text/unicode_text.hpp"

#include <kavo_model_gateway/model_gateway.hpp>
#include <kavo_ui/widgets/row_column.hpp>
#include <kavo_ui/widgets/spacer.hpp>
#include <secrets/secret_text.hpp>

#include <array>
#include <span>
#include <utility>
#include <vector>

namespace settings::panes {
namespace {

using agent_provider_config::ProviderConfig;
using agent_provider_config::ProviderPlacement;
using agent_provider_config::ProviderProfile;
using agent_provider_config::ProviderProtocol;
using kavo_ui::boxed;

constexpr std::string_view card_caption =
    "Hosted and compatible endpoints are personal to this device. Credentials remain references in the system vault.";
constexpr std::string_view endpoint_placeholder = "https://api.example.com/v1";
constexpr std::string_view key_stored = "API key is stored in the Kavo vault.";
constexpr std::string_view no_key = "No API key stored.";
constexpr std::string_view details_not_saved_prefix = "Provider details were not saved: ";
// Each button keeps one width whatever it says: off, on; no key, a key
// stored; another provider, this one the default.
constexpr std::array<std::string_view, 2> enable_labels = {"Enable", "Disable"};
constexpr std::array<std::string_view, 2> key_labels = {"Save key", "Replace key"};
constexpr std::array<std::string_view, 2> default_labels = {"Use by default", "Default for new tasks"};

// Hosted leaves the switch and shares the final return with a value outside the named cases, so
// there is text for every input.
std::string_view placement_label(ProviderPlacement placement) {
  switch (placement) {
  case ProviderPlacement::local:
    return "This device (local)";
  case ProviderPlacement::private_network:
    return "Private network";
  case ProviderPlacement::hosted:
    break;
  }
  return "Hosted provider";
}

// Whatever is not anthropic reads as OpenAI-compatible, so a protocol added to the enum takes that
// label until it gets its own case here.
std::string_view protocol_label(ProviderProtocol protocol) {
  return protocol == ProviderProtocol::anthropic ? "Anthropic" : "OpenAI-compatible";
}

// The initial value comes from the buffer and not from the profile, so a card built again while
// text is unsaved shows that text. The save handler reads the same buffer.
WidgetBox detail_input(const SharedText& buffer,
                       const std::string& id,
                       std::string_view placeholder,
                       std::size_t max_characters) {
  return boxed(kavo_ui::TextInput::local()
                   .with_id(id)
                   .with_placeholder(placeholder)
                   .with_max_characters(max_characters)
                   .with_initial_value(buffer->get())
                   .with_external_buffer(buffer));
}

WidgetBox gap() {
  return horizontal_gap(button_gap);
}

// Replaces the text inside the buffers and leaves the pointers alone, so the fields and handlers
// that share them see the stored values. A profile without a selected model gives an empty model
// field.
void show_stored(const ProviderDetailBuffers& buffers, const ProviderProfile& stored) {
  buffers.label->set(stored.label);
  buffers.endpoint->set(stored.endpoint);
  buffers.model->set(stored.selected_model.value_or(std::string()));
}

// Where a handler's message stands on the page.
struct LinePlace {
  std::string provider_id;
  ProviderLine::Row row;
};

// A button whose click runs the handler and hands its message to the pane,
// to be shown at `place`; a failed change also fails the button's
// invocation.
WidgetBox handler_button(std::string id,
                         std::string label,
                         const std::shared_ptr<ProviderCardState>& state,
                         LinePlace place,
                         std::function<ProviderChange()> handler,
                         std::span<const std::string_view> labels = {}) {
  // The handler outlives no pane: it holds the state only weakly.
  std::weak_ptr<ProviderCardState> weak = state;
  // The click comes after this function has returned, so the lambda owns the handler and its own
  // copy of `place`.
  return boxed(control_button(
      kavo_ui::Button(std::move(id), std::move(label)).with_labels(labels),
      [weak, place, handler = std::move(handler)]() -> kavo_ui::DeedOutcome {
        // The handler runs before the state is looked up, so the change is made even when the pane
        // is gone; then just its message is dropped.
        auto change = handler();
        if (auto held = weak.lock()) {
          // This copies the error text, so it has to stand before the error is moved out below.
          held->notice().publish(ProviderLine{place.provider_id, place.row, change ? *change : change.error()});
        }
        if (!change) {
          return std::unexpected(std::move(change.error()));
        }
        return {};
      }));
}

// A row of buttons with the line of the handler that one of them ran beside
// them, in room the row has, so nothing moves when it comes or goes.
WidgetBox buttons_and_line(std::vector<WidgetBox> buttons, const std::optional<std::string>& line) {
  kavo_ui::Row row;
  for (auto& button : buttons) {
    row.push(std::move(button));
  }
  return buttons_with_line(boxed(std::move(row)), line);
}

// Appends one provider's rows in page order. Widget ids end in the provider's id, which keeps the
// fields and buttons of two providers apart, and the handlers capture their own copy of that id
// because a click can come after `profile` is gone.
void add_provider(std::vector<WidgetBox>& items,
                  const std::shared_ptr<ProviderCardState>& state,
                  const ProviderConfig& config,
                  const kavo_actions::Resource& section,
                  const ProviderProfile& profile,
                  const std::optional<ProviderLine>& line) {
  const std::string& id = profile.id;
  // Gives the message just to the row that made it: with a line for provider "a" and Row::key, the
  // details row of "a" and both rows of provider "b" get nullopt.
  auto line_in = [&](ProviderLine::Row row) {
    return line && line->provider_id == id && line->row == row ? std::optional(line->text) : std::nullopt;
  };
  items.push_back(named_value_row(profile.display_label(), placement_label(profile.placement)));

  // A copy of three shared pointers. The save handler captures it below, so it reads what the
  // fields hold at the click without going through the state again.
  auto details = state->details_for(profile);
  items.push_back(detail_input(details.label, "agent-models-label-" + id, "Provider name", name_max_characters));
  items.push_back(
      detail_input(details.endpoint, "agent-models-url-" + id, endpoint_placeholder, address_max_characters));
  items.push_back(detail_input(details.model, "agent-models-model-" + id, "Model ID", name_max_characters));

  std::vector<WidgetBox> actions;
  actions.push_back(handler_button(
      "agent-models-save-provider-" + id, "Save details", state, {id, ProviderLine::Row::details}, [id, details] {
        return save_provider_details(id, details);
      }));
  actions.push_back(gap());
  // The button names the protocol it would switch to, not the current one: a profile on anthropic
  // offers "Use OpenAI-compatible", and the "Protocol" row below shows what is in effect.
  const auto other = profile.protocol == ProviderProtocol::anthropic ? ProviderProtocol::openai_compatible
                                                                     : ProviderProtocol::anthropic;
  actions.push_back(boxed(provider_action_button(
      section, id, "agent-models-protocol-" + id, "Use " + std::string(protocol_label(other)), "set-protocol")));
  actions.push_back(gap());
  // `enabled` is the index into the labels, so their order matters: an enabled provider takes
  // entry 1, "Disable", and the action "disable". The label and the action must keep the same
  // sense.
  actions.push_back(boxed(provider_action_button(section,
                                                 id,
                                                 "agent-models-enabled-" + id,
                                                 enable_labels[profile.enabled],
                                                 profile.enabled ? "disable" : "enable")
                              .with_labels(enable_labels)));
  actions.push_back(gap());
  actions.push_back(
      boxed(provider_action_button(section, id, "agent-models-remove-provider-" + id, "Remove provider", "remove")));
  items.push_back(buttons_and_line(std::move(actions), line_in(ProviderLine::Row::details)));

  items.push_back(value_row("Protocol", protocol_label(profile.protocol)));

  // The field and the save handler share this buffer, so the handler takes the text present at the
  // click, not the text at the time of the build.
  auto key = state->key_for(id);
  // A vault that cannot answer counts as holding no key.
  const bool stored = kavo_model_gateway::secret_configured(id).value_or(false);
  const LinePlace key_place{id, ProviderLine::Row::key};
  std::vector<WidgetBox> key_buttons;
  // `stored` picks the label alone: "Save key" and "Replace key" run the same function, which sets
  // the key under the provider's id.
  key_buttons.push_back(handler_button(
      "agent-models-set-api-key-" + id,
      std::string(key_labels[stored]),
      state,
      key_place,
      [id, key] { return save_provider_api_key(id, *key); },
      key_labels));
  key_buttons.push_back(gap());
  key_buttons.push_back(handler_button("agent-models-remove-api-key-" + id, "Remove key", state, key_place, [id] {
    return remove_provider_api_key(id);
  }));
  kavo_ui::Row key_row;
  key_row.push(boxed(secret_field(key, "agent-models-api-key-" + id, "API key (stored in Kavo vault)", true)));
  key_row.push(gap());
  key_row.push(buttons_and_line(std::move(key_buttons), line_in(ProviderLine::Row::key)));
  items.push_back(boxed(std::move(key_row)));
  items.push_back(caption_text(stored ? key_stored : no_key));

  // Without a chosen model the default button is left out, not shown disabled.
  if (profile.selected_model) {
    const bool is_default = config.default_provider == id;
    items.push_back(boxed(
        provider_action_button(section, id, "agent-models-default-" + id, default_labels[is_default], "set-default")
            .with_labels(default_labels)));
  }
}

} // namespace

// Clears the text inside each buffer, since dropping the map's pointers would not be enough: a
// field or a handler may hold another reference that keeps a buffer alive after this object.
ProviderCardState::~ProviderCardState() {
  std::lock_guard held(keys_lock);
  for (auto& [id, key] : keys) {
    key->clear();
  }
}

// The profile seeds the buffers on the first call for its id. Later calls return the same buffers
// and ignore the profile's values, so typed text wins over a profile that has changed since.
ProviderDetailBuffers ProviderCardState::details_for(const ProviderProfile& profile) {
  std::lock_guard held(details_lock);
  auto found = details.find(profile.id);
  if (found == details.end()) {
    // emplace answers an iterator and a flag; `.first` is the new entry, so a found and a new
    // provider leave through the same return.
    found = details
                .emplace(profile.id,
                         ProviderDetailBuffers{
                             std::make_shared<kavo_ui::TextBuffer>(profile.label),
                             std::make_shared<kavo_ui::TextBuffer>(profile.endpoint),
                             std::make_shared<kavo_ui::TextBuffer>(profile.selected_model.value_or(std::string()))})
                .first;
  }
  return found->second;
}

SharedText ProviderCardState::key_for(const std::string& provider_id) {
  std::lock_guard held(keys_lock);
  // For a new id operator[] inserts a null pointer, which the test below fills before the lock is
  // released, so a caller does not receive null.
  auto& key = keys[provider_id];
  if (!key) {
    key = std::make_shared<kavo_ui::TextBuffer>();
  }
  return key;
}

// Edits a freshly loaded configuration, not the one the card was built from. The edit stays in
// this local copy until config.save(), so an early return discards it.
ProviderChange save_provider_details(const std::string& provider_id, const ProviderDetailBuffers& buffers) {
  const std::string label = buffers.label->get();
  const std::string endpoint = buffers.endpoint->get();
  const std::string model = buffers.model->get();
  auto config = ProviderConfig::load();
  // Points into the local `config`, so it must not outlive this call. It is null when the provider
  // was removed after the card was built; the fields then keep their text, as there is no stored
  // profile to show.
  auto* profile = config.find(provider_id);
  if (profile == nullptr) {
    return std::unexpected("Provider is no longer available.");
  }
  // A refused detail stores nothing, and the fields show what is stored
  // rather than a value that is not in effect; the line beside the button
  // says why.
  auto refuse = [&](const std::string& reason) -> ProviderChange {
    // `*profile` has to hold the loaded values here. That is so for the length check, which runs
    // before any edit; for the later refusal it needs set_provider_details to leave a refused
    // profile unchanged.
    show_stored(buffers, *profile);
    return std::unexpected(std::string(details_not_saved_prefix) + reason);
  };
  if (auto refused = provider_details_too_long(label, endpoint, model)) {
    // The full stop is added here because this reason comes without one; the reason from
    // set_provider_details is passed on as it is.
    return refuse(*refused + ".");
  }
  if (auto set = set_provider_details(*profile, label, endpoint, model); !set) {
    return refuse(set.error());
  }
  // A failed write does not go through `refuse`, so the fields keep what was typed and the save
  // can be pressed again.
  if (auto saved = config.save(); !saved) {
    return std::unexpected(std::string(details_not_saved_prefix) + saved.error());
  }
  return "Provider details saved.";
}

ProviderChange save_provider_api_key(const std::string& provider_id, kavo_ui::TextBuffer& key) {
  auto typed = secrets::SecretText::take(key.get());
  // Emptied before the vault is called, so a failure there cannot leave the key in the field;
  // after an error it has to be typed again.
  key.clear();
  // The vault owns this copy and wipes it; `typed` wipes the other.
  auto stored = kavo_model_gateway::set_api_key(provider_id, std::string(typed.view()));
  if (!stored) {
    return std::unexpected("API key was not saved: " + stored.error().display());
  }
  return "API key saved in the Kavo vault.";
}

// Works on the vault alone: a key typed into the field but not yet saved stays there.
ProviderChange remove_provider_api_key(const std::string& provider_id) {
  if (auto removed = kavo_model_gateway::remove_api_key(provider_id); !removed) {
    return std::unexpected("API key was not removed: " + removed.error().display());
  }
  return "API key removed from the Kavo vault.";
}

// The lookup decides the button's state: with a binding it dispatches the action, without one it
// keeps its id and label and is disabled, so the row stays complete. A nullopt provider id is for
// actions of the section itself, such as "add-anthropic".
kavo_ui::Button provider_action_button(const kavo_actions::Resource& section,
                                       std::optional<std::string_view> provider_id,
                                       std::string_view button_id,
                                       std::string_view label,
                                       std::string_view action) {
  kavo_ui::Button button{std::string(button_id), std::string(label)};
  if (auto binding = agent_model_action_binding(section, provider_id, action)) {
    return std::move(button).on_action(std::move(*binding));
  }
  return std::move(button).with_enabled(false);
}

// `config` decides which providers and values are shown, `section` what the action buttons can do.
// A provider for which the section yields no binding still gets its rows.
WidgetBox providers_card(const std::shared_ptr<ProviderCardState>& state,
                         const ProviderConfig& config,
                         const kavo_actions::Resource& section,
                         const std::optional<ProviderLine>& line) {
  std::vector<WidgetBox> items;
  items.push_back(caption_text(card_caption));
  std::vector<WidgetBox> adds;
  adds.push_back(boxed(
      provider_action_button(section, std::nullopt, "agent-models-add-anthropic", "Add Anthropic", "add-anthropic")));
  adds.push_back(gap());
  adds.push_back(boxed(provider_action_button(
      section, std::nullopt, "agent-models-add-openai", "Add compatible API", "add-openai-compatible")));
  items.push_back(button_row(std::move(adds)));
  for (const auto& profile : config.providers) {
    // The local model service keeps the device's own profile.
    if (profile.placement != ProviderPlacement::local) {
      add_provider(items, state, config, section, profile, line);
    }
  }
  // Problems follow the providers, one caption each, and hide none of the rows above; a
  // configuration without problems adds nothing.
  for (const auto& problem : config.validation_errors()) {
    items.push_back(caption_text("Provider configuration: " + problem.message));
  }
  return card_box("Hosted and compatible providers", section_box(std::move(items)));
}

} // namespace settings::panes
