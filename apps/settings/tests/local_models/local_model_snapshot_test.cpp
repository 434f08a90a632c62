/*
 * Turns JSON documents into text, gives them to read_local_model_snapshot and checks the typed
 * snapshot or the error that comes back. Small builders make valid hardware, package and model
 * documents, and the tests vary them case by case. The accepted side covers missing optional
 * parts, unknown fields, and records written as arrays; the refused side shows that one bad value,
 * even in an optional part, fails the whole read. The tests share the builders but no state, so
 * their order does not matter.
 */
#include "local_models/local_model_snapshot.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

using Json = nlohmann::ordered_json;
namespace phase = local_model_phase;
namespace setup_state = accelerator_setup_state;

// Leaves out the accelerator memory and free storage, which then read as nullopt.
Json hardware() {
  return {{"fit", "good"}, {"memory_gib", 16}, {"accelerator", "GPU"}, {"reason", "Balanced."}};
}

// Nine of the record's eleven fields; vision and face_recognition are left out and read as false.
// The key order is the record's own field order, and the array tests below depend on it.
Json package() {
  return {{"id", "m1"},
          {"name", "Model One"},
          {"description", "A model"},
          {"source", "https://models.example/m1"},
          {"revision", "r1"},
          {"license", "Apache-2.0"},
          {"license_url", "https://www.apache.org/licenses/LICENSE-2.0"},
          {"download_bytes", 100},
          {"installed_bytes", 200}};
}

// The outermost braces around the package and phase pairs make models an array of one object.
Json with_model(Json phase_document) {
  return {{"hardware", hardware()}, {"models", {{{"package", package()}, {"phase", std::move(phase_document)}}}}};
}

json::Read<LocalModelSnapshot> read(const Json& document) {
  return read_local_model_snapshot(document.dump());
}

TEST(LocalModelSnapshotReader, AnOnlyHardwareDocumentHasNothingElse) {
  auto snapshot = read(Json{{"hardware", hardware()}});
  ASSERT_TRUE(snapshot) << snapshot.error().display();
  EXPECT_EQ(snapshot->hardware,
            (HardwareRecommendation{HardwareFit::good, 16, "GPU", std::nullopt, std::nullopt, "Balanced."}));
  EXPECT_FALSE(snapshot->recommendation);
  // A missing list reads as empty, whereas a null one is refused further down.
  EXPECT_TRUE(snapshot->models.empty());
  EXPECT_FALSE(snapshot->accelerator_setup);
}

// Each document holds one model, whose phase must equal the expected one. A missing percent and a
// null one both read as nullopt. In the running case state comes after the fields it governs, so
// the reader may not rely on the tag being first.
TEST(LocalModelSnapshotReader, ReadsWhatTheDocumentGives) {
  struct Case {
    std::string name;
    Json document;
    LocalModelPhase phase;
  };
  const std::vector<Case> cases = {
      {"a download",
       with_model({{"state", "downloading"}, {"downloaded_bytes", 5}, {"total_bytes", 9}}),
       phase::Downloading{5, 9}},
      {"an installation without percent",
       with_model({{"state", "installing"}, {"message", "Unpacking"}}),
       phase::Installing{"Unpacking", std::nullopt}},
      {"an installation with a null percent",
       with_model({{"state", "installing"}, {"message", "Unpacking"}, {"percent", nullptr}}),
       phase::Installing{"Unpacking", std::nullopt}},
      {"an installation at 40 percent",
       with_model({{"state", "installing"}, {"message", "Unpacking"}, {"percent", 40}}),
       phase::Installing{"Unpacking", 40}},
      {"ready and stopped without endpoint",
       with_model({{"state", "ready"}, {"running", false}}),
       phase::Ready{false, std::nullopt}},
      {"running with its endpoint",
       with_model({{"running", true},
                   {"endpoint", {{"url", "http://127.0.0.1:8000/v1"}, {"model_id", "m1"}}},
                   {"state", "ready"}}),
       phase::Ready{true, LocalModelEndpoint{"http://127.0.0.1:8000/v1", "m1"}}},
      {"an error", with_model({{"state", "error"}, {"message", "disk full"}}), phase::Error{"disk full"}},
      {"unknown fields anywhere",
       [] {
         // One unknown field goes in at each level: the phase, the root, the hardware, the package
         // and the model. The phase must read as though none were there.
         auto document = with_model({{"state", "error"}, {"message", "disk full"}, {"code", 28}});
         document["schema"] = 3;
         document["hardware"]["cores"] = {1, 2};
         document["models"][0]["package"]["sha256"] = "abc";
         document["models"][0]["pinned"] = true;
         return document;
       }(),
       phase::Error{"disk full"}},
  };
  for (const auto& c : cases) {
    auto snapshot = read(c.document);
    ASSERT_TRUE(snapshot) << c.name << ": " << snapshot.error().display();
    ASSERT_EQ(snapshot->models.size(), 1U) << c.name;
    EXPECT_EQ(snapshot->models[0].phase, c.phase) << c.name;
    EXPECT_EQ(snapshot->models[0].package.installed_bytes, 200U) << c.name;
    EXPECT_FALSE(snapshot->models[0].package.vision) << c.name;
    EXPECT_FALSE(snapshot->models[0].package.face_recognition) << c.name;
  }
}

TEST(LocalModelSnapshotReader, ReadsEveryAcceleratorSetupState) {
  struct Case {
    Json status;
    AcceleratorSetupState state;
  };
  const std::vector<Case> cases = {
      {{{"state", "available"}}, setup_state::Available{}},
      {{{"state", "queued"}, {"extra", 1}}, setup_state::Queued{}},
      {{{"state", "staging"}}, setup_state::Staging{}},
      {{{"state", "restart_required"}}, setup_state::RestartRequired{}},
      {{{"state", "active"}}, setup_state::Active{}},
      {{{"state", "error"}, {"message", "signature mismatch"}}, setup_state::Error{"signature mismatch"}},
  };
  for (const auto& c : cases) {
    auto snapshot =
        read({{"hardware", hardware()}, {"accelerator_setup", {{"boot_pack_id", "p"}, {"status", c.status}}}});
    ASSERT_TRUE(snapshot) << c.status.dump() << ": " << snapshot.error().display();
    ASSERT_TRUE(snapshot->accelerator_setup);
    EXPECT_EQ(snapshot->accelerator_setup->status, c.state) << c.status.dump();
  }
}

TEST(LocalModelSnapshotReader, RecordsMayBeArraysOfTheirFieldsInOrder) {
  Json packed = Json::array();
  // items() refers to the object it walks, so the document is kept in a variable that outlives the
  // loop. ordered_json yields keys as inserted, which makes packed follow the field order; a
  // sorted object would put description before id.
  const Json fields = package();
  for (const auto& [key, value] : fields.items()) {
    packed.push_back(value);
  }
  // Position takes the place of names: the null is the accelerator memory and holds its place so
  // that 40 lands on free storage.
  auto snapshot = read({{"hardware", {"tight", 8, "none", nullptr, 40, "Compact."}}, {"recommendation", packed}});
  ASSERT_TRUE(snapshot) << snapshot.error().display();
  EXPECT_EQ(snapshot->hardware.fit, HardwareFit::tight);
  EXPECT_EQ(snapshot->hardware.free_storage_gib, 40);
  EXPECT_FALSE(snapshot->hardware.accelerator_memory_gib);
  ASSERT_TRUE(snapshot->recommendation);
  EXPECT_EQ(snapshot->recommendation->installed_bytes, 200U);
  EXPECT_FALSE(snapshot->recommendation->vision) << "a defaulted field may be left off the end";
}

// The sizes chosen sit right at the limits: 256 and 65536 are one past what 8 and 16 bits hold.
// Leaving out vision or models is accepted, but null for either is a type error.
TEST(LocalModelSnapshotReader, RefusesTheWholeDocument) {
  struct Case {
    std::string name;
    Json document;
    std::string error;
  };
  auto package_without = [](const char* key) {
    auto p = package();
    p.erase(key);
    return p;
  };
  // installed_bytes comes last in package(), so dropping it leaves eight values in their right
  // places and the read fails on length. Dropping one from the middle would shift the later values
  // into the wrong fields.
  Json short_package = Json::array();
  const Json fields = package();
  for (const auto& [key, value] : fields.items()) {
    if (key != "installed_bytes") {
      short_package.push_back(value);
    }
  }
  const std::vector<Case> cases = {
      {"no hardware", Json{{"models", Json::array()}}, "missing field `hardware`"},
      {"an unknown state word",
       with_model({{"state", "paused"}}),
       "unknown variant `paused`, expected one of `downloading`, `installing`, `ready`, `error`"},
      {"a phase without state", with_model({{"running", true}}), "missing field `state`"},
      {"a phase that is a word",
       with_model("ready"),
       "invalid type: string \"ready\", expected internally tagged enum LocalModelPhase"},
      {"a download without its total",
       with_model({{"state", "downloading"}, {"downloaded_bytes", 1}}),
       "missing field `total_bytes`"},
      {"a percent above 255",
       with_model({{"state", "installing"}, {"message", "m"}, {"percent", 256}}),
       "invalid value: integer `256`, expected u8"},
      {"memory past 16 bits",
       Json{{"hardware", {{"fit", "good"}, {"memory_gib", 65536}, {"accelerator", "GPU"}, {"reason", "r"}}}},
       "invalid value: integer `65536`, expected u16"},
      {"an unknown fit",
       Json{{"hardware", {{"fit", "great"}, {"memory_gib", 8}, {"accelerator", "GPU"}, {"reason", "r"}}}},
       "unknown variant `great`, expected one of `excellent`, `good`, `tight`, `unsupported`"},
      {"a package without installed_bytes",
       Json{{"hardware", hardware()}, {"recommendation", package_without("installed_bytes")}},
       "missing field `installed_bytes`"},
      {"a package array without installed_bytes",
       Json{{"hardware", hardware()}, {"recommendation", short_package}},
       "invalid length 8, expected struct LocalModelPackage with 11 elements"},
      {"a null vision",
       Json{{"hardware", hardware()},
            {"recommendation",
             [&] {
               auto p = package();
               p["vision"] = nullptr;
               return p;
             }()}},
       "invalid type: null, expected a boolean"},
      {"a null model list",
       Json{{"hardware", hardware()}, {"models", nullptr}},
       "invalid type: null, expected a sequence"},
      {"an unknown setup state",
       Json{{"hardware", hardware()}, {"accelerator_setup", {{"boot_pack_id", "p"}, {"status", {{"state", "done"}}}}}},
       "unknown variant `done`, expected one of `available`, `queued`, `staging`, `restart_required`, `active`, "
       "`error`"},
      {"a setup error without message",
       Json{{"hardware", hardware()}, {"accelerator_setup", {{"boot_pack_id", "p"}, {"status", {{"state", "error"}}}}}},
       "missing field `message`"},
      {"an unknown field nesting past 64 levels",
       [] {
         Json deep = Json::array();
         // The innermost array wrapped 70 times gives 71 levels, plus the enclosing object, well
         // past 64. The limit holds although extra is a field the reader would otherwise ignore.
         for (int level = 0; level < 70; ++level) {
           // Json::array is spelled out because braces around a single Json may copy it instead of
           // wrapping it, depending on the compiler.
           deep = Json::array({deep});
         }
         return Json{{"hardware", hardware()}, {"extra", deep}};
       }(),
       "the document nests too deeply"},
      {"a record that is a number",
       Json{{"hardware", 3}},
       "invalid type: integer `3`, expected struct HardwareRecommendation"},
  };
  for (const auto& c : cases) {
    auto snapshot = read(c.document);
    ASSERT_FALSE(snapshot) << c.name;
    // display() adds the position after the message, so a prefix is compared.
    EXPECT_TRUE(snapshot.error().display().starts_with(c.error)) << c.name << ": " << snapshot.error().display();
    // The nesting error is left out of the position check; the others must give a line, counted
    // from 1.
    if (c.error != "the document nests too deeply") {
      EXPECT_GE(snapshot.error().line, 1U) << c.name << " names where reading stopped";
    }
  }
}

} // namespace
} // namespace settings
