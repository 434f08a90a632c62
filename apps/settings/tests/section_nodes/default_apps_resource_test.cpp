/*
 * Checks how default_apps_section builds a resource tree from a StateDocument and a list of
 * candidate applications. Candidates are regrouped by what they open: a kind becomes a child node
 * whose action offers the matching applications as "name — id" texts. The document supplies the
 * current choice, which the action sends when the caller gives none. The later tests pass in more
 * than is published, to pin down both limits and which entries survive them.
 */
#include "section_nodes/default_apps_resource.hpp"

#include <kavo_actions/action_spec.hpp>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace default_apps_resource_test {
namespace {

using namespace settings;
using desktop_policy::defaults::AppCandidate;
using desktop_policy::defaults::ResourceKind;
using kavo_ui::StateDocument;
using Texts = std::vector<std::string>;

// Unwraps the parse result unconditionally, so callers must pass keys that from_key accepts, such
// as "ext:pdf" or "mime:text/plain".
ResourceKind kind(std::string_view key) {
  return ResourceKind::from_key(key).value();
}

std::string input_description(const kavo_actions::ActionSpec& spec) {
  return std::get<nlohmann::ordered_json>(spec.input).value("description", "");
}

TEST(DefaultAppsSection, PublishesOneNodePerOpenedKindWithItsChoice) {
  const std::vector<AppCandidate> candidates = {
      {"so.Viewer", "Viewer", {kind("ext:pdf"), kind("mime:text/plain")}},
      {"so.Viewer", "Viewer", {kind("ext:pdf")}},
      {"so.Editor", "Editor", {kind("mime:text/plain")}},
  };
  StateDocument document;
  // The document key is the kind's key behind "default_apps." with its colon turned into a dot, so
  // mime:text/plain is looked up as default_apps.mime.text/plain.
  ASSERT_TRUE(document.put(kavo_ui::ObjId::root(), "default_apps.mime.text/plain", "Viewer — so.Viewer"));
  const auto node = default_apps_section(document, candidates);
  EXPECT_EQ(node.id, "settings.section:default-apps");
  EXPECT_EQ(node.type, "settings.default-apps");
  EXPECT_EQ(node.title, "Apps & Files");
  EXPECT_TRUE(node.actions.empty());
  ASSERT_EQ(node.children.size(), 2u);

  const auto& pdf = node.children[0];
  EXPECT_EQ(pdf.id, "settings.default-app:ext:pdf");
  EXPECT_EQ(pdf.type, "settings.default-app-handler");
  EXPECT_EQ(pdf.title, ".pdf files");
  ASSERT_EQ(pdf.actions.size(), 1u);
  const auto& set = pdf.actions[0];
  EXPECT_EQ(set.id, "set-handler");
  EXPECT_EQ(set.label, "Set default application");
  EXPECT_EQ(input_description(set), "Choose an installed application");
  ASSERT_EQ(set.params.size(), 1u);
  EXPECT_EQ(set.params[0].name, "choice");
  EXPECT_EQ(set.params[0].description, "Installed application");
  EXPECT_EQ(set.params[0].required, 1);
  // The same name and id twice give one option.
  EXPECT_EQ(set.params[0].options, (Texts{"Viewer — so.Viewer"}));

  const auto& text = node.children[1];
  EXPECT_EQ(text.id, "settings.default-app:mime:text/plain");
  EXPECT_EQ(text.actions[0].params[0].options, (Texts{"Editor — so.Editor", "Viewer — so.Viewer"}));
  // Without a choice the current value re-sends what the document holds.
  const auto sent = text.actions[0].encode(kavo_actions::ActionArgs{nlohmann::ordered_json::object()}).payload;
  EXPECT_NE(sent.find("Viewer — so.Viewer"), std::string::npos) << sent;
  EXPECT_NE(sent.find("default_apps.mime.text/plain"), std::string::npos) << sent;
}

TEST(DefaultAppsSection, OffersTheFirst128HandlersOfAKindSorted) {
  std::vector<AppCandidate> candidates;
  // Counting down makes the input order the reverse of the sorted order. Sorting before the cut
  // would keep app.0; cutting first keeps the 128 entries from 299 down to 172.
  for (int index = 299; index >= 0; --index) {
    candidates.push_back({"app." + std::to_string(index), "App", {kind("ext:pdf")}});
  }
  const auto node = default_apps_section(StateDocument{}, candidates);
  ASSERT_EQ(node.children.size(), 1u);
  const auto& options = node.children[0].actions[0].params[0].options;
  ASSERT_EQ(options.size(), 128u);
  // app.299 … app.172 were kept; sorted by bytes, "App — app.172" leads.
  EXPECT_EQ(options.front(), "App — app.172");
  EXPECT_EQ(options.back(), "App — app.299");
  // With an empty document there is no current choice to send again, so the first sorted option
  // stands in for it.
  const auto sent =
      node.children[0].actions[0].encode(kavo_actions::ActionArgs{nlohmann::ordered_json::object()}).payload;
  EXPECT_NE(sent.find("App — app.172"), std::string::npos) << sent;
}

TEST(DefaultAppsSection, PublishesAtMost256Kinds) {
  AppCandidate many{"so.Many", "Many", {}};
  for (int index = 0; index < 300; ++index) {
    // The numbers give 300 different kinds on a single candidate, so the limit below is shown to
    // count kinds and not applications.
    many.kinds.insert(kind("ext:k" + std::to_string(index)));
  }
  EXPECT_EQ(default_apps_section(StateDocument{}, {many}).children.size(), 256u);
}

} // namespace
} // namespace default_apps_resource_test
