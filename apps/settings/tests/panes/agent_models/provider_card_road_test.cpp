// The provider card of the Agent Models page in the running window on a
// simulated device: providers added and changed through the action road and
// by clicks, details and API keys typed and saved, and the page following
// the provider configuration whoever changes it.

#include "app/launch_description.hpp"
#include "app/settings_app.hpp"
#include "panes/agent_models/agent_models_pane.hpp"

#include <kavo_test/operation_road.hpp>
#include <kavo_test/section_window.hpp>
#include <kavo_test/update_device.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/workers.hpp>
#include <kavo_ui/action_road.hpp>
#include <kavo_ui/testing.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <kavo_ui/widgets/text_input.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace settings::panes::provider_card_road {
namespace {

using kavo_ui::RoadOutcome;
using kavo_ui::testing::Driver;
using Json = nlohmann::ordered_json;

constexpr std::string_view agent_models_id = "settings.section:agent_models";
constexpr std::string_view card_title = "Hosted and compatible providers";
// Shown while the page waits for the service; open() holds a test back until this line is gone.
constexpr std::string_view asking = "Asking the local model service about this device…";
// Clicks are aimed at the middle of a widget's rectangle and the helpers don't scroll, so the card
// has to lie inside the window.
constexpr kavo_ui::SurfaceSize tall_window{1280, 4000, 1.0};
// Searched for word for word in documents and files at the end of the key test, so it must be a
// string that nothing else there would contain.
const std::string typed_key = "sk-test-4f9c2a71d0e8b3";

// The endpoint is fixed to an "old" address that no test types, so a check can tell a stored
// endpoint from a newly saved one. `selected` may be JSON null for a provider without a chosen
// model.
Json provider_json(const std::string& id, const std::string& label, const Json& models, const Json& selected) {
  return {{"id", id},
          {"label", label},
          {"endpoint", "https://old.example.test/v1"},
          {"models", models},
          {"selected_model", selected},
          {"protocol", "anthropic"},
          {"enabled", true},
          {"placement", "hosted"}};
}

Json model_json(const std::string& id) {
  return {{"id", id},
          {"display_name", id},
          {"revision", nullptr},
          {"context_window", 0},
          {"vision", false},
          {"face_recognition", false},
          {"enabled", true}};
}

// Every text the document holds under its top-level keys.
std::string document_texts(const kavo_ui::StateDocument& document) {
  std::string all;
  for (const auto& key : document.keys()) {
    auto value = document.get(kavo_ui::ObjId::root(), key);
    if (!value || !*value) {
      continue;
    }
    // A value is either a plain scalar or a text object, and typed text could sit in either, so
    // both are read. The newline after each keeps two neighbouring values from running together
    // into a false match.
    if (const auto* scalar = (*value)->scalar(); scalar != nullptr && scalar->as_str() != nullptr) {
      all += *scalar->as_str() + "\n";
    }
    if (auto text = (*value)->text_object()) {
      all += document.text(*text).value_or("") + "\n";
    }
  }
  return all;
}

// The first text widget showing `words`, depth first; null when none.
const kavo_ui::Text* text_showing(const kavo_ui::Widget& widget, std::string_view words) {
  // The words must equal the widget's whole text; a part of it doesn't count. The pointer refers
  // into the widget tree, so use it before anything rebuilds the page.
  if (const auto* text = dynamic_cast<const kavo_ui::Text*>(&widget); text != nullptr && text->text() == words) {
    return text;
  }
  for (const auto* child : widget.children()) {
    if (const auto* found = text_showing(*child, words)) {
      return found;
    }
  }
  return nullptr;
}

// Fixture that pairs a settings window with a simulated device. A test seeds the providers, calls
// open(), then acts through clicks and typing or through the action road, both reaching the same
// window. Results are read from two sides: card(), card_value() and the line helpers read what the
// page shows, while providers(), provider() and stored_keys() read what the device holds. The
// device lives for the whole test, so tests that loop over cases seed it again and drop the window
// each time.
class ProviderCardRoad : public kavo_test::SectionWindow {
protected:
  // Replaces the whole provider section, including whatever an earlier case saved. Call it before
  // open() so that the first page is built from it. The default argument becomes JSON null,
  // meaning no default provider.
  void with_providers(const Json& providers, const Json& default_provider = nullptr) {
    device.edit([&](Json& d) {
      d["agent_providers"] = {{"providers", providers}, {"default_provider", default_provider}};
    });
  }
  // A provider "work" listing m1 and m2, m1 selected.
  void with_work_provider() {
    // Json::array is spelled out because a bare braced list can be taken for an object or a copy
    // of its single element.
    with_providers(
        Json::array({provider_json("work", "Old", Json::array({model_json("m1"), model_json("m2")}), "m1")}));
  }

  void open() {
    open_section(SettingsSection::agent_models, kavo_test::window_of(tall_window));
    // Until the first snapshot is in: its answer would build the page again
    // and clear the status line under the test's clicks.
    ASSERT_TRUE(kavo_test::run_until(*driver, [&] {
      // Each part guards the next: the pane must exist before it is asked about the service, the
      // waiting line must be gone, and the card must have been drawn. card() is empty while its
      // title is missing, so the last check also covers the title.
      return pane() != nullptr && !pane()->awaits_service() &&
             !kavo_test::shows(kavo_test::page_texts(driver->root()), asking) && !card().empty();
    }));
  }

  AgentModelsPane* pane() { return kavo_test::find_widget<AgentModelsPane>(driver->root()); }

  // The card's texts after its title, through the end of the page.
  std::vector<std::string> card() {
    // Begins one past the title, so the title itself is not part of the result. A page without the
    // card gives an empty list, just as a card with nothing after its title would.
    auto texts = kavo_test::page_texts(driver->root());
    auto found = std::find(texts.begin(), texts.end(), card_title);
    return found == texts.end() ? std::vector<std::string>{} : std::vector<std::string>(std::next(found), texts.end());
  }
  bool card_shows(std::string_view text) { return kavo_test::shows(card(), text); }
  // The text right after `label` in the card: a value row's value.
  std::string card_value(std::string_view label) {
    // Matches the whole text and takes the first hit. For the texts "Protocol", "Anthropic" the
    // label "Protocol" gives "Anthropic". A label that is missing or comes last gives an empty
    // string.
    auto texts = card();
    auto found = std::find(texts.begin(), texts.end(), label);
    return found == texts.end() || std::next(found) == texts.end() ? "" : *std::next(found);
  }
  // The line beside the buttons of a row that end with `last_button`, before
  // the row that follows it; empty when there is none.
  std::string line_after(std::string_view last_button, const std::function<bool(const std::string&)>& next_row) {
    // The texts are a flat list with no mark for rows, so an absent line can only be told by
    // recognising the next row's first text. "Remove provider", "Protocol" gives an empty string;
    // "Remove provider", "Provider details saved.", "Protocol" gives the middle one. The first
    // matching button counts, so this suits a card with one provider.
    auto texts = card();
    auto found = std::find(texts.begin(), texts.end(), last_button);
    if (found == texts.end() || std::next(found) == texts.end() || next_row(*std::next(found))) {
      return "";
    }
    return *std::next(found);
  }
  // The line beside the provider's details buttons, and beside its key's.
  std::string details_line() {
    // The protocol row follows the details buttons, so its label there means that no line is
    // shown.
    return line_after("Remove provider", [](const std::string& text) { return text == "Protocol"; });
  }
  std::string key_line() {
    // The next row starts with one of two captions, depending on whether a key is stored. Both
    // must be known here, or a caption would be returned as if it were a status line. Changing
    // either wording on the page means changing it here.
    return line_after("Remove key", [](const std::string& text) {
      return text == "API key is stored in the Kavo vault." || text == "No API key stored.";
    });
  }

  // Looked up by id at each use instead of being kept, since saving or removing something can
  // rebuild the page and leave an old pointer dangling.
  kavo_ui::Button* button(std::string_view id) { return kavo_test::find_widget<kavo_ui::Button>(driver->root(), id); }
  kavo_ui::TextInput* field(std::string_view id) {
    return kavo_test::find_widget<kavo_ui::TextInput>(driver->root(), id);
  }
  void click_on(const kavo_ui::Widget& widget) {
    // Goes through window coordinates, as a real pointer would, so the widget needs a laid out
    // rectangle that nothing covers.
    const auto at = widget.get_rect();
    driver->click({(at.x0 + at.x1) / 2, (at.y0 + at.y1) / 2});
    driver->pump();
  }
  // A click on the button and the frames that carry its invocation out.
  void click(std::string_view id) {
    auto* pressed = button(id);
    // An ASSERT leaves this helper alone, not the test that called it, and compiles only in a
    // function returning void.
    ASSERT_NE(pressed, nullptr) << id;
    click_on(*pressed);
    // The click travels as the control's invocation; a few frames carry it
    // out and show what its handler reported.
    for (int frame = 0; frame < 4; ++frame) {
      driver->run_frame();
      driver->pump();
    }
  }
  // Replaces the field's text as a person would: select all, then type.
  void type_into(std::string_view id, const std::string& text) {
    auto* typed = field(id);
    ASSERT_NE(typed, nullptr) << id;
    // The click gives the field the focus; the key presses that follow go to whatever holds it.
    click_on(*typed);
    driver->inject(kavo_ui::Event{
        kavo_ui::Event::KeyPress{kavo_ui::KeyCode::Character, false, kavo_ui::Modifiers{.control = true}, "a"}});
    // Typing replaces the selected text, but typing nothing would leave the old text in place, so
    // an empty value needs its own key press to delete the selection.
    if (text.empty()) {
      driver->key(kavo_ui::KeyCode::Backspace);
    } else {
      driver->type_text(text);
    }
    driver->pump();
  }

  // Returned by value, so a test can keep the result as a "before" copy and compare it after
  // further actions.
  Json providers() { return device.document()["agent_providers"]["providers"]; }
  Json provider(const std::string& id) {
    for (const auto& entry : providers()) {
      if (entry["id"] == id) {
        return entry;
      }
    }
    // This becomes a JSON null, not a null pointer, because the return type is Json.
    return nullptr;
  }
  Json stored_keys() { return device.document()["model_gateway"]["keys"]; }

  kavo_test::UpdateDevice device;
};

TEST_F(ProviderCardRoad, AnAgentAddsAProviderAndSetsItsDetails) {
  open();
  auto added = kavo_test::invoke_on_road(*driver, *road, agent_models_id, "add-anthropic");
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(added->kind, RoadOutcome::Kind::succeeded) << added->message;
  ASSERT_EQ(providers().size(), 1U);
  // The id is chosen when the provider is added, so it is read back from the device and then used
  // to address the provider's node on the road.
  const std::string id = providers()[0]["id"];
  EXPECT_EQ(providers()[0]["protocol"], "anthropic");
  // The device has the provider as soon as the action succeeds, but the page learns of it in a
  // later frame, hence the wait before any text of the card is checked.
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return card_shows("Anthropic"); }))
      << "the page follows the configuration though the section stayed shown";
  EXPECT_EQ(card_value("Anthropic"), "Hosted provider");
  EXPECT_EQ(card_value("Protocol"), "Anthropic");
  EXPECT_TRUE(card_shows("No API key stored."));
  EXPECT_FALSE(card_shows("Use by default")) << "no model selected yet";

  const std::string node = "settings.agent-provider:" + id;
  auto refused = kavo_test::invoke_on_road(
      *driver, *road, node, "set-details", kavo_actions::ActionArgs{Json{{"endpoint", "https://api.example.test/v1"}}});
  // Here the invocation itself fails and there is no outcome to look at. Arguments that are
  // complete but unacceptable take another way: the invocation returns an outcome whose kind is
  // rejected, as later tests check.
  EXPECT_FALSE(refused) << "a missing label is refused before anything runs";
  EXPECT_EQ(provider(id)["label"], "Anthropic");

  auto details = kavo_test::invoke_on_road(
      *driver,
      *road,
      node,
      "set-details",
      kavo_actions::ActionArgs{Json{{"label", "Work"}, {"endpoint", "https://api.example.test/v1"}, {"model", "m1"}}});
  ASSERT_TRUE(details) << details.error();
  EXPECT_EQ(details->kind, RoadOutcome::Kind::succeeded) << details->message;
  const auto changed = provider(id);
  EXPECT_EQ(changed["label"], "Work");
  EXPECT_EQ(changed["endpoint"], "https://api.example.test/v1");
  EXPECT_EQ(changed["selected_model"], "m1");
  // The provider started with no models, so naming "m1" both added it to the list and selected it.
  ASSERT_EQ(changed["models"].size(), 1U);
  EXPECT_EQ(changed["models"][0]["id"], "m1");
  // The offer to use a provider by default depends on a selected model, which this provider has
  // just gained.
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return card_shows("Use by default"); }));
  EXPECT_EQ(card_value("Work"), "Hosted provider");
}

TEST_F(ProviderCardRoad, WithOnlyTheLocalProfileTheCardOffersTheTwoAdds) {
  with_providers(Json::array({{{"id", "local-vllm"},
                               {"label", "This device (local)"},
                               {"endpoint", "http://127.0.0.1:8000/v1"},
                               {"models", Json::array()},
                               {"selected_model", nullptr},
                               {"protocol", "openai-compatible"},
                               {"enabled", true},
                               {"placement", "local"}}}));
  open();
  // Compares the card's full text list, so a row for the local profile, or any other extra text,
  // would fail the test.
  EXPECT_EQ(card(),
            (std::vector<std::string>{"Hosted and compatible endpoints are personal to this device. Credentials remain "
                                      "references in the system vault.",
                                      "Add Anthropic",
                                      "Add compatible API"}));

  click("agent-models-add-openai");
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return card_shows("OpenAI-compatible"); }));
  // The local profile is hidden from the card but still part of the configuration, so it counts
  // here and the new provider comes second, at index 1.
  ASSERT_EQ(providers().size(), 2U);
  EXPECT_EQ(providers()[1]["protocol"], "openai-compatible");
  EXPECT_EQ(card_value("Protocol"), "OpenAI-compatible");
  ASSERT_NE(button("agent-models-protocol-" + providers()[1]["id"].get<std::string>()), nullptr);
  // The button names the protocol it would switch to, not the one in use.
  EXPECT_EQ(button("agent-models-protocol-" + providers()[1]["id"].get<std::string>())->label(), "Use Anthropic");
}

TEST_F(ProviderCardRoad, SaveDetailsStoresWhatWasTyped) {
  struct Case {
    std::string name;
    std::string model;
    std::string selected;
    std::vector<std::string> listed;
  };
  // Three spaces stand for a blank model, so whitespace must count as no model and leave "m1"
  // selected. "m2" is already listed and must not appear twice; "m3" is unknown and goes to the
  // end of the list.
  const std::vector<Case> cases = {
      {"blank model: label and endpoint only", "   ", "m1", {"m1", "m2"}},
      {"a listed model is selected, not added", "m2", "m2", {"m1", "m2"}},
      {"a new model is added and selected", "m3", "m3", {"m1", "m2", "m3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    with_work_provider();
    open();
    type_into("agent-models-label-work", "Work");
    type_into("agent-models-url-work", "https://api.example.test/v1");
    type_into("agent-models-model-work", c.model);
    click("agent-models-save-provider-work");
    EXPECT_EQ(details_line(), "Provider details saved.");
    const auto saved = provider("work");
    EXPECT_EQ(saved["label"], "Work");
    EXPECT_EQ(saved["endpoint"], "https://api.example.test/v1");
    EXPECT_EQ(saved["selected_model"], c.selected);
    std::vector<std::string> listed;
    for (const auto& model : saved["models"]) {
      listed.push_back(model["id"]);
    }
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(card_value("Work"), "Hosted provider");
    // Closes the window before the next case seeds the device again, so that text typed here
    // doesn't carry over into the next page.
    driver.reset();
  }
}

TEST_F(ProviderCardRoad, RefusedDetailsStoreNothingAndNothingSaysSaved) {
  const std::string not_web = "provider \"Work\" has an endpoint that is not an http or https URL with a host";
  const std::string required = "provider name and endpoint are required";
  struct Case {
    std::string name;
    std::string label;
    std::string endpoint;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"words for an endpoint", "Work", "not a url", not_web},
      {"another scheme", "Work", "ftp://files.example.test/v1", not_web},
      {"a blank name", "   ", "https://api.example.test/v1", required},
      {"no endpoint", "Work", "", required},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    with_work_provider();
    open();
    const auto before = providers();
    type_into("agent-models-label-work", c.label);
    type_into("agent-models-url-work", c.endpoint);
    // A model that isn't listed yet goes in with the bad details. If the save stored the model
    // before it looked at the name and endpoint, the comparison with `before` would show it.
    type_into("agent-models-model-work", "m3");
    click("agent-models-save-provider-work");
    const std::string said = "Provider details were not saved: " + c.reason;
    EXPECT_EQ(details_line(), said) << "beside the provider's buttons";
    const auto page = kavo_test::page_texts(driver->root());
    // The count runs over the whole page, not just the card, so a second copy of the message
    // anywhere else fails.
    EXPECT_EQ(std::count(page.begin(), page.end(), said), 1) << "and nowhere else";
    EXPECT_FALSE(kavo_test::shows(page, "Local model service")) << "no card of another service tells it";
    ASSERT_TRUE(road->last_notice());
    EXPECT_EQ(road->last_notice()->kind, RoadOutcome::Kind::failed);
    EXPECT_EQ(road->last_notice()->message, said);
    // The road keeps the failure as its last notice but doesn't display it, because the card
    // already shows the same words beside the buttons.
    EXPECT_FALSE(road->shown_notice()) << "said in view, not again";
    EXPECT_EQ(providers(), before) << "not the endpoint, the name or the model";
    EXPECT_FALSE(kavo_test::shows(page, "Provider details saved."));
    ASSERT_NE(field("agent-models-url-work"), nullptr);
    // Refused details are replaced in the fields by the stored ones. A save that fails on the
    // device behaves differently: there the typed text is kept, as
    // SaveDetailsReportsASaveThatFailed checks.
    EXPECT_EQ(field("agent-models-url-work")->text(), "https://old.example.test/v1")
        << "the field shows what is stored";
    EXPECT_EQ(field("agent-models-label-work")->text(), "Old");
    EXPECT_EQ(field("agent-models-model-work")->text(), "m1");
    driver.reset();
  }
}

TEST_F(ProviderCardRoad, AnAgentsRefusedEndpointStoresNothingAndAStoredOneIsNamedOnTheCard) {
  const std::string not_web = "has an endpoint that is not an http or https URL with a host";
  auto stored = provider_json("work", "Work", Json::array({model_json("m1")}), "m1");
  // Written straight to the device, past the checks that the page and the road make, to get a bad
  // endpoint into the stored configuration.
  stored["endpoint"] = "not a url";
  with_providers(Json::array({stored}));
  open();
  // Reads the card anew at each call, so it can serve both as a check and as the condition of a
  // wait.
  auto configuration_captions = [&] {
    auto texts = card();
    return std::count_if(texts.begin(), texts.end(), [](const std::string& text) {
      return text.starts_with("Provider configuration:");
    });
  };
  EXPECT_TRUE(card_shows("Provider configuration: provider \"Work\" " + not_web))
      << "an endpoint stored by other means is named";
  EXPECT_EQ(configuration_captions(), 1);

  const std::string node = "settings.agent-provider:work";
  auto details = [&](const std::string& label, const std::string& endpoint) {
    auto outcome = kavo_test::invoke_on_road(
        *driver, *road, node, "set-details", kavo_actions::ActionArgs{Json{{"label", label}, {"endpoint", endpoint}}});
    EXPECT_TRUE(outcome) << outcome.error();
    // Falls back to an empty outcome when the invocation failed. The expectation above has then
    // already reported it, and the caller can go on without reading a value that isn't there.
    return outcome.value_or(RoadOutcome{});
  };
  auto fixed = details("Work", "https://api.example.test/v1");
  EXPECT_EQ(fixed.kind, RoadOutcome::Kind::succeeded) << fixed.message;
  EXPECT_EQ(provider("work")["endpoint"], "https://api.example.test/v1");
  ASSERT_TRUE(kavo_test::run_until(*driver, [&] { return configuration_captions() == 0; }));

  // One endpoint for each way to miss the rule: no scheme at all, a scheme other than http or
  // https, and an https URL with nothing between the second and third slash, so no host.
  for (const std::string endpoint : {"not a url", "ftp://files.example.test/v1", "https:///v1"}) {
    SCOPED_TRACE(endpoint);
    const auto before = providers();
    // Sends a new name along with the bad endpoint, so a name stored on its own would show in the
    // comparison. The message quotes the name that was sent, "Team", not the stored "Work".
    auto refused = details("Team", endpoint);
    EXPECT_EQ(refused.kind, RoadOutcome::Kind::rejected) << "refused as the blank name is, before any change";
    EXPECT_EQ(refused.message, "provider \"Team\" " + not_web);
    EXPECT_EQ(providers(), before);
    // Gives the page a frame to pick up a change, so that the checks below would notice a refused
    // value that reached it.
    driver->run_frame();
    driver->pump();
    EXPECT_EQ(configuration_captions(), 0);
    EXPECT_EQ(card_value("Work"), "Hosted provider") << "the page shows what is stored";
  }
}

TEST_F(ProviderCardRoad, SaveDetailsReportsASaveThatFailed) {
  with_work_provider();
  open();
  type_into("agent-models-label-work", "Typed");
  // Set after the page is open and the text is typed, so the fault meets the save and not the
  // loading. The details themselves are valid; the device is what refuses them.
  device.fault("agent_providers.save", "disk full");
  click("agent-models-save-provider-work");
  EXPECT_TRUE(details_line().starts_with("Provider details were not saved: ")) << details_line();
  EXPECT_EQ(provider("work")["label"], "Old");
  ASSERT_NE(field("agent-models-label-work"), nullptr);
  // The name was acceptable and could be saved by trying again, so it stays in the field although
  // the device still holds "Old".
  EXPECT_EQ(field("agent-models-label-work")->text(), "Typed") << "unsaved text survives the rebuild";
}

TEST_F(ProviderCardRoad, ANameLongerThanAPersonWouldTypeIsRefusedOnBothRoads) {
  // A name of twenty thousand characters stored before names were bounded:
  // the page opens with it, drawn on one line that ends in an ellipsis.
  const std::string stored_name(20000, 'n');
  with_providers(Json::array({provider_json("work", stored_name, Json::array({model_json("m1")}), "m1")}));
  open();
  const auto* title = text_showing(driver->root(), stored_name);
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->ellipsizes());
  EXPECT_EQ(card_value(stored_name), "Hosted provider");
  ASSERT_NE(field("agent-models-label-work"), nullptr);
  EXPECT_EQ(field("agent-models-label-work")->text(), stored_name) << "shown whole, for the person to shorten";

  const std::string node = "settings.agent-provider:work";
  // 257 characters are one more than the bound of 256. The endpoint sent along is valid and
  // differs from the stored one, which lets the checks below show that it isn't stored by itself.
  auto refused = kavo_test::invoke_on_road(
      *driver,
      *road,
      node,
      "set-details",
      kavo_actions::ActionArgs{Json{{"label", std::string(257, 'a')}, {"endpoint", "https://api.example.test/v1"}}});
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_EQ(refused->kind, RoadOutcome::Kind::rejected);
  EXPECT_EQ(refused->message, "provider name is longer than 256 characters");
  EXPECT_EQ(provider("work")["label"], stored_name) << "nothing is stored";
  EXPECT_EQ(provider("work")["endpoint"], "https://old.example.test/v1");

  // Saved as it stands, the stored name is refused too; the field takes no
  // more than a name's bound of what a person types.
  click("agent-models-save-provider-work");
  EXPECT_EQ(details_line(), "Provider details were not saved: provider name is longer than 256 characters.");
  EXPECT_EQ(provider("work")["label"], stored_name);
  // Of 300 typed characters the field keeps the first 256 and drops 44. The long stored name is
  // selected and replaced first, so it doesn't use up the room.
  type_into("agent-models-label-work", std::string(300, 'w'));
  EXPECT_EQ(field("agent-models-label-work")->text(), std::string(256, 'w'));
  click("agent-models-save-provider-work");
  EXPECT_EQ(details_line(), "Provider details saved.");
  EXPECT_EQ(provider("work")["label"], std::string(256, 'w'));
}

TEST_F(ProviderCardRoad, KeysAreSavedReplacedAndRemovedAndGoNowhereElse) {
  with_work_provider();
  open();
  const std::string key_field = "agent-models-api-key-work";
  const std::string save_key = "agent-models-set-api-key-work";
  // The button's label tells whether a key is stored: "Save key" without one, "Replace key" with
  // one. It is checked again after each change.
  ASSERT_NE(button(save_key), nullptr);
  EXPECT_EQ(button(save_key)->label(), "Save key");

  type_into(key_field, typed_key);
  click(save_key);
  EXPECT_EQ(key_line(), "API key saved in the Kavo vault.");
  EXPECT_EQ(details_line(), "") << "beside the key's buttons only";
  EXPECT_EQ(stored_keys()["work"], typed_key);
  EXPECT_EQ(button(save_key)->label(), "Replace key");
  EXPECT_TRUE(card_shows("API key is stored in the Kavo vault."));
  EXPECT_EQ(field(key_field)->text(), "");
  // The text also lives in a buffer outside the widget, so an empty field alone wouldn't prove
  // that the key is gone from memory held by the page.
  EXPECT_EQ(field(key_field)->external_buffer()->get(), "");

  // The field was emptied by the save before, so this click submits an empty key. It must be
  // refused and not taken as a wish to clear the stored one.
  click(save_key);
  EXPECT_EQ(key_line(), "API key was not saved: the API key is empty");
  EXPECT_EQ(stored_keys()["work"], typed_key) << "the stored key stays";

  device.fault("model_gateway.set_api_key", "vault locked");
  type_into(key_field, "sk-other-key");
  click(save_key);
  EXPECT_TRUE(key_line().starts_with("API key was not saved: ")) << key_line();
  // Unlike provider details, a key isn't kept for another try after a failed save; it has to be
  // typed again.
  EXPECT_EQ(field(key_field)->text(), "") << "the typed key is gone though the vault refused it";
  EXPECT_EQ(stored_keys()["work"], typed_key);

  click("agent-models-remove-api-key-work");
  EXPECT_EQ(key_line(), "API key removed from the Kavo vault.");
  EXPECT_FALSE(stored_keys().contains("work"));
  EXPECT_EQ(button(save_key)->label(), "Save key");
  EXPECT_TRUE(card_shows("No API key stored."));

  // The key was only ever in the vault's section: no other file of the
  // sandbox, no other part of the device, no state document holds it.
  EXPECT_EQ(document_texts(pane()->own_document()).find(typed_key), std::string::npos);
  // Works on a copy, so removing the key section here leaves the device alone. The key consists of
  // letters, digits and hyphens, which JSON writes unescaped, so a plain search of the dump would
  // find it.
  Json rest = device.document();
  rest.erase("model_gateway");
  EXPECT_EQ(rest.dump().find(typed_key), std::string::npos);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(device.sandbox.dir.path())) {
    // The device's own file is left out because its content was searched just above, through the
    // document. Directories can't be read as text and are skipped.
    if (entry.is_regular_file() && entry.path() != device.file()) {
      EXPECT_EQ(kavo_test::read_file(entry.path()).find(typed_key), std::string::npos) << entry.path();
    }
  }
}

} // namespace
} // namespace settings::panes::provider_card_road
