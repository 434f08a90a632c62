#include "panes/accounts/accounts_pane.hpp"

#include "accounts/account_mutation_journal.hpp"

#include <accounts/config_root.hpp>
#include <kavo_ui/widgets/support.hpp>
#include <logging/log.hpp>

#include <chrono>
#include <utility>

namespace settings::panes {
namespace {

std::int64_t system_unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

AccountLists load_account_lists() {
  if (accounts::config_root()) {
    if (auto recovered = recover_account_mutation(); !recovered) {
      logging::warn_target("kavo::settings",
                           "settings::accounts",
                           "could not recover interrupted account mutation",
                           {{"error", recovered.error()}});
    }
  }
  return account_lists_from_store(accounts::AccountStore::load());
}

AccountsPane::AccountsPane(AccountLists initial, accounts::status::AccountSyncStatusStore loaded, bool example_rows)
    : lists(std::move(initial)), statuses(std::move(loaded)), examples(example_rows), unix_now(system_unix_now) {
}

AccountsPane AccountsPane::new_pane() {
  return AccountsPane(load_account_lists(), accounts::status::AccountSyncStatusStore::load(), false);
}

AccountsPane AccountsPane::with_store(AccountLists lists, bool examples) {
  return AccountsPane(std::move(lists), {}, examples);
}

AccountsPane&& AccountsPane::with_commands(AccountCommandCell cell) && {
  commands = std::move(cell);
  return std::move(*this);
}

AccountsPane&& AccountsPane::with_prober(SharedAccountProber shared) && {
  prober = std::move(shared);
  return std::move(*this);
}

void AccountsPane::reload_accounts() {
  lists = load_account_lists();
  statuses = accounts::status::AccountSyncStatusStore::load();
}

kavo_ui::NodeId AccountsPane::build_layout(kavo_ui::LayoutTree& tree,
                                           kavo_ui::LayoutContext& context,
                                           kavo_ui::WidgetRegistry& registry) {
  content = view();
  return content->build_layout(tree, context, registry);
}

void AccountsPane::apply_layout(const kavo_ui::LayoutTree& tree,
                                kavo_ui::NodeId node,
                                double origin_x,
                                double origin_y) {
  rect = kavo_ui::node_rect(tree, node, origin_x, origin_y);
  if (content) {
    content->apply_layout(tree, node, origin_x, origin_y);
  }
}

void AccountsPane::draw(kavo_ui::Scene& scene,
                        kavo_ui::Affine transform,
                        kavo_ui::TextRenderer& text,
                        const kavo_ui::Theme& theme,
                        const kavo_ui::PaintContext& paint) {
  if (content) {
    content->draw_with_presence(scene, transform, text, theme, paint);
  }
}

void AccountsPane::handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) {
  if (content) {
    content->handle_event(event, context);
  }
}

bool AccountsPane::needs_idle_sync() const {
  if (pending_save || pending_reauth) {
    return true;
  }
  return content && content->needs_idle_sync();
}

bool AccountsPane::take_structure_dirty() {
  const bool dirty = std::exchange(structure_dirty, false);
  const bool content_dirty = content && content->take_structure_dirty();
  return dirty || content_dirty;
}

std::vector<kavo_ui::Widget*> AccountsPane::child_list() const {
  if (!content) {
    return {};
  }
  return {content.get()};
}

} // namespace settings::panes
