/*
 * Builds action contexts by filling in label, application and resource in small steps.
 * setting_action_context reads its label from the action's JSON form; preference_pane_context
 * starts from a resource context, which has no application, and adds the Settings identity through
 * with_app_identity. Contexts are passed by value and moved along, so these functions share no
 * state.
 */
#include "actions/action_contexts.hpp"

#include <kavo_actions/action_spec.hpp>

#include <nlohmann/json.hpp>

#include <utility>

namespace settings {
namespace {

constexpr std::string_view fallback_label = "Update";

// The action's JSON form names it: the one member of an object, or a string.
std::string label_of(const SettingsAction& action) {
  // The tree stays in a local because the key and the string read below are references into it.
  const nlohmann::ordered_json value = settings_action_tree(action);
  if (value.is_object() && value.size() == 1) {
    return kavo_actions::humanize_identifier(value.begin().key());
  }
  if (value.is_string()) {
    return kavo_actions::humanize_identifier(value.get_ref<const std::string&>());
  }
  // Any other shape, such as null or an object with two members, gets the fixed label, so the
  // function needs no error path.
  return std::string(fallback_label);
}

} // namespace

kavo_actions::ActionContext
setting_action_context(std::string_view app_id, std::string_view app_name, const SettingsAction& action) {
  kavo_actions::ActionContext context;
  context.label = label_of(action);
  return with_app_identity(std::move(context), app_id, app_name);
}

kavo_actions::ActionContext resource_action_context(std::string_view label,
                                                    std::string resource_id,
                                                    std::string_view resource_type,
                                                    std::string_view title) {
  kavo_actions::ActionContext context;
  context.label = label;
  context.resource =
      kavo_actions::ContextResource{std::move(resource_id), std::string(resource_type), std::string(title)};
  return context;
}

kavo_actions::ActionContext
with_app_identity(kavo_actions::ActionContext context, std::string_view app_id, std::string_view app_name) {
  // Both fields are replaced together, so an earlier application never leaves its name beside a
  // new id.
  context.application = kavo_actions::ContextApplication{std::string(app_id), std::string(app_name)};
  return context;
}

std::optional<kavo_actions::ActionContext>
preference_pane_context(bool pending, std::string_view pane_id, std::string_view title, std::string_view verb_label) {
  if (!pending) {
    return std::nullopt;
  }
  // The pane id "power" becomes the resource id "settings.preference:power". The prefix is copied
  // into an owned string first, since string views can't be joined with +.
  std::string resource_id(preference_resource_prefix);
  resource_id += pane_id;
  return with_app_identity(resource_action_context(verb_label, std::move(resource_id), preference_resource_type, title),
                           settings_context_app_id,
                           settings_context_app_name);
}

std::optional<kavo_actions::ActionContext> preference_pane_context(bool pending, const PreferencePane& pane) {
  return preference_pane_context(pending, pane.id, pane.title, pane.verb_label);
}

} // namespace settings
