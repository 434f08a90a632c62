/*
 * Turns XKB rules files into a list of layouts by streaming them through Expat. The callbacks feed
 * a `RulesReader`, which gathers names and descriptions and, at the end of a layout, passes that
 * layout and its variants to `parse_keyboard_source`. The first file that gives a nonempty list
 * goes through `finish`, which needs the whole list to find repeated codes and shared labels. When
 * no file gives one, the built-in list is returned.
 */
#include "input_sources/xkb_layouts.hpp"

#include "pane_lists/list_orders.hpp"
#include "text/unicode_text.hpp"

#include <settings_store/input_sources.hpp>
#include <stored_file/stored_file.hpp>

#include <expat.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace settings {
namespace {

// The state of one pass over a rules file. Text is gathered between tags, so
// pieces split by character or entity references form one text.
struct RulesReader {
  std::vector<KeyboardLayoutOption> result;
  // The tag opened last. Gathered text is credited to it, which is why `start` must flush before
  // it sets the new name.
  std::string element;
  std::string pending_text;
  bool in_layout = false;
  bool in_variant = false;
  std::string layout_name;
  std::string layout_description;
  std::string variant_name;
  std::string variant_description;
  std::vector<std::pair<std::string, std::string>> variants;
  XML_Parser parser = nullptr;

  void flush_text() {
    std::string text(trim_white_space(pending_text));
    pending_text.clear();
    // Text outside a layout is dropped, so a name or description elsewhere in the file cannot get
    // into a record.
    if (text.empty() || !in_layout) {
      return;
    }
    const bool is_name = element == "name";
    if (!is_name && element != "description") {
      return;
    }
    if (in_variant) {
      (is_name ? variant_name : variant_description) = std::move(text);
    } else {
      (is_name ? layout_name : layout_description) = std::move(text);
    }
  }

  // A tag written as <name/> opens and closes at once; such tags are skipped.
  bool self_closing() const {
    // For `<name/>` Expat reports a start tag of seven bytes, and the slash is the last but one.
    int offset = 0;
    int size = 0;
    const char* context = XML_GetInputContext(parser, &offset, &size);
    const int count = XML_GetCurrentByteCount(parser);
    return context != nullptr && count >= 2 && offset + count <= size && context[offset + count - 2] == '/';
  }

  void start(std::string_view name) {
    flush_text();
    if (self_closing()) {
      return;
    }
    element = name;
    if (name == "layout") {
      layout_name.clear();
      layout_description.clear();
      variants.clear();
      in_layout = true;
    } else if (name == "variant" && in_layout) {
      variant_name.clear();
      variant_description.clear();
      in_variant = true;
    }
  }

  void end(std::string_view name) {
    flush_text();
    // Expat gives this end event a length of zero. Going on for `<variant/>` could close a variant
    // that this tag did not open.
    if (XML_GetCurrentByteCount(parser) == 0) {
      return; // the end of a self-closing tag
    }
    if (name == "variant" && in_variant) {
      if (!variant_name.empty()) {
        variants.emplace_back(variant_name, variant_description);
      }
      in_variant = false;
    } else if (name == "layout" && in_layout) {
      // The layout goes in before its variants, which were held back because their labels begin
      // with its description: "English (US)" and the variant "Colemak" give "English (US) —
      // Colemak". A variant without a description shows its name instead.
      parse_keyboard_source(result, layout_name, std::nullopt, layout_description);
      for (const auto& [variant, description] : variants) {
        const std::string& shown = description.empty() ? variant : description;
        parse_keyboard_source(result, layout_name, variant, layout_description + " \u2014 " + shown);
      }
      in_layout = false;
    }
  }
};

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char**) {
  static_cast<RulesReader*>(data)->start(name);
}

void XMLCALL on_end(void* data, const XML_Char* name) {
  static_cast<RulesReader*>(data)->end(name);
}

void XMLCALL on_text(void* data, const XML_Char* text, int length) {
  // Expat's text has no terminating zero, so `length` sets its end.
  static_cast<RulesReader*>(data)->pending_text.append(text, static_cast<std::size_t>(length));
}

// Keeps the first record of each code, sorts by lower-cased label and marks
// labels that several records share with the record's code.
void finish(std::vector<KeyboardLayoutOption>& list) {
  std::set<std::string> seen;
  std::erase_if(list, [&](const KeyboardLayoutOption& option) { return !seen.insert(option.code).second; });
  std::ranges::stable_sort(list, keyboard_layout_label_order, &KeyboardLayoutOption::label);
  std::map<std::string, int> uses;
  // The count must be complete before labels change. If `de` and `at` are both labelled "German",
  // they become "German · de" and "German · at".
  for (const auto& option : list) {
    uses[option.label] += 1;
  }
  for (auto& option : list) {
    if (uses[option.label] >= 2) {
      option.label += " \u00b7 " + option.code;
    }
  }
}

} // namespace

void parse_keyboard_source(std::vector<KeyboardLayoutOption>& list,
                           std::string_view layout,
                           std::optional<std::string_view> variant,
                           std::string_view label) {
  std::string text(layout);
  if (variant) {
    text += ":";
    text += *variant;
  }
  // A text that the store refuses is dropped without an error, so one odd entry does not cost the
  // rest of the file.
  auto source = settings_store::KeyboardInputSource::parse(text);
  if (!source) {
    return;
  }
  std::string_view trimmed = trim_white_space(label);
  list.push_back(KeyboardLayoutOption{source->code(), trimmed.empty() ? text : std::string(trimmed)});
}

std::optional<std::vector<KeyboardLayoutOption>> load_xkb_rules(const std::filesystem::path& rules_file) {
  auto text = stored_file::read(rules_file);
  // `XML_Parse` takes its length as an int, so a larger file is treated like an unreadable one.
  if (!text || text->size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"),
                                                                                       &XML_ParserFree);
  if (!parser) {
    return std::nullopt;
  }
  RulesReader reader;
  reader.parser = parser.get();
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(parser.get(), on_start, on_end);
  XML_SetCharacterDataHandler(parser.get(), on_text);
  // `XML_TRUE` marks this as the final piece, so a truncated document is an error. Layouts
  // gathered before an error are discarded with it.
  if (XML_Parse(parser.get(), text->data(), static_cast<int>(text->size()), XML_TRUE) != XML_STATUS_OK) {
    return std::nullopt;
  }
  return std::move(reader.result);
}

std::vector<KeyboardLayoutOption> load_xkb_layouts(const std::vector<std::filesystem::path>& rules_files) {
  for (const auto& file : rules_files) {
    auto layouts = load_xkb_rules(file);
    if (!layouts || layouts->empty()) {
      continue;
    }
    finish(*layouts);
    return std::move(*layouts);
  }
  return built_in_keyboard_layouts();
}

std::vector<KeyboardLayoutOption> load_xkb_layouts() {
  return load_xkb_layouts(std::vector<std::filesystem::path>(xkb_rules_files.begin(), xkb_rules_files.end()));
}

std::vector<KeyboardLayoutOption> built_in_keyboard_layouts() {
  // This list does not pass through `finish`, so its codes and labels must be distinct, and in the
  // order to show, as written here.
  return {
      {"us", "English (US)"},
      {"gb", "English (UK)"},
      {"us:colemak", "English (US) \u2014 Colemak"},
      {"us:dvorak", "English (US) \u2014 Dvorak"},
      {"de", "German"},
      {"fr", "French"},
      {"nl", "Dutch"},
      {"es", "Spanish"},
      {"it", "Italian"},
      {"pt", "Portuguese"},
      {"br", "Portuguese (Brazil)"},
      {"pl", "Polish"},
      {"ru", "Russian"},
      {"se", "Swedish"},
      {"no", "Norwegian"},
      {"dk", "Danish"},
  };
}

} // namespace settings
