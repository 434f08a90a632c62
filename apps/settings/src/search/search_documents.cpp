/*
 * Turns the settings sections into a search catalog. For each section in sidebar order it adds a
 * document, which carries what a result shows and opens, and a separate text to search. Keywords
 * go into that text alone, not into the document.
 */
#include "search/search_documents.hpp"

#include "actions/section_open.hpp"

#include <kavo_actions/action_address.hpp>

namespace settings {

kavo_ui::SearchDocument section_search_document(SettingsSection section) {
  const kavo_actions::ActionAddress open{section_resource_id(section), std::string(open_action_id)};
  kavo_ui::SearchDocument document;
  // The address pairs the section's resource with the open action, the same pair that the search
  // provider accepts when it resolves an action.
  document.id = std::string(action_document_prefix) + open.encode();
  document.title = section.title();
  document.provider = search_catalog_name;
  document.subtitle = section.description();
  document.icon = section.icon();
  return document;
}

std::string section_search_text(SettingsSection section) {
  // For Sound the text starts "Sound Output, input, volume, and system sounds audio volume mute".
  std::string text(section.title());
  text += ' ';
  text += section.description();
  for (std::string_view keyword : section.keywords()) {
    text += ' ';
    text += keyword;
  }
  return text;
}

kavo_ui::SearchCatalog build_search_catalog() {
  kavo_ui::SearchCatalog catalog{std::string(search_catalog_name)};
  for (SettingsSection section : SIDEBAR_ORDER) {
    catalog.add(section_search_document(section), section_search_text(section));
  }
  return catalog;
}

} // namespace settings
