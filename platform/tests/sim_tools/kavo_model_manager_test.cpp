/*
 * Drives the simulated kavo-model-manager through its verbs and checks the exit status, the output
 * and the device document. A test builds a document from models_fixture() or the built-in default,
 * puts it in an in-memory store and passes that store to every command, so state carries over from
 * one call to the next. Snapshots are not passive reads: printing one moves work in progress to
 * its next step. The number and order of printed_snapshot() calls therefore decide which phase a
 * test sees.
 */
#include <sim_tools/tools.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using sim::Json;

namespace {

// The installed size is one byte more than the download, 401 for 400, so the two figures can't be
// mistaken for each other.
Json model_package(const std::string& id, const std::string& revision, std::uint64_t size) {
  return {{"id", id},
          {"name", id + " name"},
          {"description", "A model"},
          {"source", "https://models.example/" + id},
          {"revision", revision},
          {"license", "Apache-2.0"},
          {"license_url", "https://www.apache.org/licenses/LICENSE-2.0"},
          {"download_bytes", size},
          {"installed_bytes", size + 1}};
}

// "rec" is offered as the recommendation but is not in the models list, so installing it has to
// add an entry. "ready" and "broken" are listed already, one usable and one in error. Tests add
// their own entries to the empty faults object.
Json models_fixture(const std::string& setup_state = "available") {
  return {
      {"models",
       {{"hardware", {{"fit", "good"}, {"memory_gib", 16}, {"accelerator", "GPU"}, {"reason", "Fine."}}},
        {"recommendation", model_package("rec", "r1", 400)},
        {"models",
         {{{"package", model_package("ready", "r2", 100)}, {"phase", {{"state", "ready"}, {"running", false}}}},
          {{"package", model_package("broken", "r3", 100)}, {"phase", {{"state", "error"}, {"message", "disk"}}}}}},
        {"accelerator_setup", {{"boot_pack_id", "pack"}, {"status", {{"state", setup_state}}}}}}},
      {"faults", Json::object()},
  };
}

sim::tools::Outcome model_manager(sim::DeviceStore& device, std::vector<std::string> args) {
  return sim::tools::run("kavo-model-manager", std::move(args), "", device);
}

// Each call advances a running download, install or accelerator setup by one step, after printing
// the current one. Take one snapshot and keep it when several fields of the same step are to be
// compared.
Json printed_snapshot(sim::DeviceStore& device) {
  auto outcome = model_manager(device, {"snapshot", "--format", "json"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  return Json::parse(outcome.out);
}

// Gives a JSON null when no entry has the id, which lets tests check that a model is absent.
Json listed_model(const Json& snapshot, const std::string& id) {
  for (const auto& entry : snapshot["models"]) {
    if (entry["package"]["id"] == id) {
      return entry;
    }
  }
  return nullptr;
}

} // namespace

TEST(SimModelManager, AnInstallDownloadsInstallsAndEndsReadyOneSnapshotAtATime) {
  auto device = sim::DeviceStore::in_memory(models_fixture());
  ASSERT_EQ(model_manager(*device, {"install", "--model", "rec", "--revision", "r1", "--accept-license"}).status, 0);
  // A download moves by a quarter of its total per snapshot, here 100 of 400 bytes. The step that
  // would reach 400 shows installing at 0 percent instead, and installing then goes by 50. The
  // second ready entry proves that the sequence stops there.
  const std::vector<Json> phases = {
      {{"state", "downloading"}, {"downloaded_bytes", 0}, {"total_bytes", 400}},
      {{"state", "downloading"}, {"downloaded_bytes", 100}, {"total_bytes", 400}},
      {{"state", "downloading"}, {"downloaded_bytes", 200}, {"total_bytes", 400}},
      {{"state", "downloading"}, {"downloaded_bytes", 300}, {"total_bytes", 400}},
      {{"state", "installing"}, {"message", "Verifying and unpacking the pinned release"}, {"percent", 0}},
      {{"state", "installing"}, {"message", "Verifying and unpacking the pinned release"}, {"percent", 50}},
      {{"state", "installing"}, {"message", "Verifying and unpacking the pinned release"}, {"percent", 100}},
      {{"state", "ready"}, {"running", false}},
      {{"state", "ready"}, {"running", false}},
  };
  for (const auto& expected : phases) {
    auto installed = listed_model(printed_snapshot(*device), "rec");
    // Stops the test if the model is missing, before the null is indexed below.
    ASSERT_TRUE(installed.is_object());
    EXPECT_EQ(installed["phase"], expected);
    EXPECT_EQ(installed["package"]["revision"], "r1");
  }
}

TEST(SimModelManager, AnEmptyDownloadGoesStraightToInstalling) {
  auto document = models_fixture();
  // Entry 0 is the "ready" model, put straight into a download of zero bytes. With nothing to
  // fetch, the first snapshot still prints downloading and the second is already installing.
  document["models"]["models"][0]["phase"] = {{"state", "downloading"}, {"downloaded_bytes", 0}, {"total_bytes", 0}};
  auto device = sim::DeviceStore::in_memory(document);
  EXPECT_EQ(listed_model(printed_snapshot(*device), "ready")["phase"]["state"], "downloading");
  EXPECT_EQ(listed_model(printed_snapshot(*device), "ready")["phase"]["state"], "installing");
}

TEST(SimModelManager, StagingTheAcceleratorQueuesStagesAndAsksForARestart) {
  auto device = sim::DeviceStore::in_memory(models_fixture());
  ASSERT_EQ(model_manager(*device, {"stage-accelerator"}).status, 0);
  // The repeated restart_required shows that further snapshots do not carry the setup past it to
  // active.
  for (const std::string state : {"queued", "staging", "restart_required", "restart_required"}) {
    EXPECT_EQ(printed_snapshot(*device)["accelerator_setup"]["status"]["state"], state);
  }
}

TEST(SimModelManager, StartServesThePackageOnLoopbackAndStopEndsIt) {
  auto device = sim::DeviceStore::in_memory(models_fixture());
  ASSERT_EQ(model_manager(*device, {"start", "--model", "ready"}).status, 0);
  // The whole phase is compared, so after the stop below the endpoint must be gone as well as
  // running being false.
  EXPECT_EQ(listed_model(printed_snapshot(*device), "ready")["phase"],
            (Json{{"state", "ready"},
                  {"running", true},
                  {"endpoint", {{"url", "http://127.0.0.1:8000/v1"}, {"model_id", "ready"}}}}));
  ASSERT_EQ(model_manager(*device, {"stop", "--model", "ready"}).status, 0);
  EXPECT_EQ(listed_model(printed_snapshot(*device), "ready")["phase"], (Json{{"state", "ready"}, {"running", false}}));
  ASSERT_EQ(model_manager(*device, {"remove", "--model", "ready"}).status, 0);
  EXPECT_TRUE(listed_model(printed_snapshot(*device), "ready").is_null());
  // Removing one model must leave the other entry in place.
  EXPECT_FALSE(listed_model(printed_snapshot(*device), "broken").is_null());
}

TEST(SimModelManager, ARetryInstallsAModelInErrorAgain) {
  auto device = sim::DeviceStore::in_memory(models_fixture());
  ASSERT_EQ(model_manager(*device, {"install", "--model", "broken", "--revision", "r3", "--accept-license"}).status, 0);
  EXPECT_EQ(listed_model(printed_snapshot(*device), "broken")["phase"]["state"], "downloading");
  // The retry reuses the entry of "broken", so the list still has two models and no duplicate.
  EXPECT_EQ(printed_snapshot(*device)["models"].size(), 2U);
}

TEST(SimModelManager, RequestsTheServiceWouldNotTakeAreRefused) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Two kinds of refusal are covered. Status 1 means the command was understood but the model's
  // state or the offer rules it out; status 127 means the arguments match no command the simulated
  // device answers, which includes an install without --accept-license. The unknown verb is echoed
  // alone, while a known verb with wrong arguments is echoed with the tool name.
  const std::vector<Case> cases = {
      {"an unknown model",
       {"install", "--model", "other", "--revision", "r1", "--accept-license"},
       1,
       "unknown model \"other\"\n"},
      {"a revision not offered",
       {"install", "--model", "rec", "--revision", "r0", "--accept-license"},
       1,
       "revision \"r0\" of \"rec\" is not offered\n"},
      {"an installed model",
       {"install", "--model", "ready", "--revision", "r2", "--accept-license"},
       1,
       "model \"ready\" is already installed\n"},
      {"a start of a model that is not ready", {"start", "--model", "broken"}, 1, "model \"broken\" is not ready\n"},
      {"a removal of an unknown model", {"remove", "--model", "gone"}, 1, "unknown model \"gone\"\n"},
      {"an install without the licence",
       {"install", "--model", "rec", "--revision", "r1"},
       127,
       "kavo-model-manager: the simulated device does not answer \"kavo-model-manager install --model rec "
       "--revision r1\"\n"},
      {"a snapshot in another format",
       {"snapshot", "--format", "yaml"},
       127,
       "kavo-model-manager: the simulated device does not answer \"kavo-model-manager snapshot --format yaml\"\n"},
      {"an unknown verb", {"pull"}, 127, "kavo-model-manager: the simulated device does not answer \"pull\"\n"},
  };
  for (const auto& c : cases) {
    auto device = sim::DeviceStore::in_memory(models_fixture());
    // A copy of the whole document, taken from a new device for each case, so any side effect of a
    // refused command shows up in the comparison below.
    const auto before = device->document().value();
    auto outcome = model_manager(*device, c.args);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(outcome.err, c.err) << c.name;
    EXPECT_EQ(device->document().value(), before) << c.name << " changes nothing";
  }
}

TEST(SimModelManager, TheAcceleratorIsStagedOnlyFromAvailableOrError) {
  for (const std::string state : {"queued", "staging", "restart_required", "active"}) {
    auto device = sim::DeviceStore::in_memory(models_fixture(state));
    auto outcome = model_manager(*device, {"stage-accelerator"});
    EXPECT_EQ(outcome.status, 1) << state;
    EXPECT_EQ(outcome.err, "the accelerator setup is already " + state + "\n");
  }
  // A setup in error can be staged again, as can one that is available, which the staging test
  // above covers.
  auto device = sim::DeviceStore::in_memory(models_fixture("error"));
  EXPECT_EQ(model_manager(*device, {"stage-accelerator"}).status, 0);
}

TEST(SimModelManager, AFaultFailsItsVerbWithItsText) {
  auto document = models_fixture();
  document["faults"]["models.start"] = "service busy";
  // The presence of the key triggers the fault, not its text: an empty text still gives status 1,
  // and stderr then stays empty without even a newline.
  document["faults"]["models.stage-accelerator"] = "";
  auto device = sim::DeviceStore::in_memory(document);
  auto started = model_manager(*device, {"start", "--model", "ready"});
  EXPECT_EQ(started.status, 1);
  EXPECT_EQ(started.err, "service busy\n");
  auto staged = model_manager(*device, {"stage-accelerator"});
  EXPECT_EQ(staged.status, 1);
  EXPECT_EQ(staged.err, "");
  // The failed staging left the state alone; had it been queued, this snapshot would show that.
  EXPECT_EQ(printed_snapshot(*device)["accelerator_setup"]["status"]["state"], "available");
}

TEST(SimModelManager, ASnapshotTextIsPrintedAsItStands) {
  auto document = models_fixture();
  // The text is deliberately cut-off JSON, so the test calls model_manager() directly, as
  // printed_snapshot() would try to parse it. The output must match exactly, with no newline
  // added.
  document["models"]["snapshot_text"] = "{\"models\": [";
  auto device = sim::DeviceStore::in_memory(document);
  auto outcome = model_manager(*device, {"snapshot", "--format", "json"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "{\"models\": [");
}

TEST(SimModelManager, TheBuiltInDeviceHasAReadyModelAndAnActiveAccelerator) {
  auto device = sim::DeviceStore::in_memory(sim::default_document());
  auto shown = printed_snapshot(*device);
  EXPECT_EQ(shown["hardware"]["fit"], "good");
  EXPECT_EQ(shown["accelerator_setup"]["status"]["state"], "active");
  ASSERT_EQ(shown["models"].size(), 1U);
  EXPECT_EQ(shown["models"][0]["phase"], (Json{{"state", "ready"}, {"running", false}}));
  // The id and revision come from the snapshot itself, so the test holds whatever model the
  // built-in device recommends.
  const auto offered = shown["recommendation"];
  auto installed = model_manager(*device,
                                 {"install",
                                  "--model",
                                  offered["id"].get<std::string>(),
                                  "--revision",
                                  offered["revision"].get<std::string>(),
                                  "--accept-license"});
  EXPECT_EQ(installed.status, 0) << "the recommendation can be set up: " << installed.err;
}

TEST(SimModelManager, TheAssessmentGivesTheDevicesMemoryUnlessItNamesItsOwn) {
  // Takes the document by value, so the erase affects only the copy it returns.
  auto without_figure = [](Json device) {
    device["models"]["hardware"].erase("memory_gib");
    return device;
  };
  struct Case {
    std::string name;
    Json device;
    int memory_gib;
  };
  const std::vector<Case> cases = {
      {"the built-in device's memory", without_figure(models_fixture()), 16},
      {"the device's own memory, whole GiB",
       [&] {
         auto device = without_figure(models_fixture());
         // One KiB short of 32 GiB (32 * 1024 * 1024 = 33554432), so rounding down to whole GiB
         // gives 31.
         device["hardware"] = {{"memory_kib", 33554431}};
         return device;
       }(),
       31},
      {"a figure the assessment names",
       [&] {
         auto device = models_fixture();
         device["models"]["hardware"]["memory_gib"] = 12;
         // The device's memory would give 32 here, so a result of 12 shows that the assessment's
         // own figure wins.
         device["hardware"] = {{"memory_kib", 33554432}};
         return device;
       }(),
       12},
      {"the built-in device", sim::default_document(), 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto device = sim::DeviceStore::in_memory(c.device);
    EXPECT_EQ(printed_snapshot(*device)["hardware"]["memory_gib"], c.memory_gib);
  }
}
