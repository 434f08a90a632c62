// The service against the simulated model manager: the argument lists it
// runs, the limits it passes, and what it makes of the tool's answers.

#include "local_models/local_model_service.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_test/update_device.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace settings {
namespace {

using Json = nlohmann::ordered_json;
using kavo_test::UpdateDevice;

// A model the test device lets the tests start, stop and remove without installing it first; the
// id "missing" stands for one it refuses.
constexpr std::string_view compact_model = "kavo-compact-3b";

LocalModelPackage package_at(std::string id, std::string revision) {
  LocalModelPackage package;
  package.id = std::move(id);
  package.revision = std::move(revision);
  return package;
}

// What one run of the tool was given besides its arguments.
struct RunRecord {
  std::string program;
  std::vector<std::string> args;
  bool had_input = false;
  std::size_t output_cap = 0;
  std::chrono::milliseconds limit{0};
};

class ModelManagerRuns : public ::testing::Test {
protected:
  // Tests compare the whole log with their own runs, so anything logged before the body starts has
  // to go.
  void SetUp() override { device.clear_command_log(); }

  // The service over the real runner, recording what each run was given.
  ModelManagerService recording_service() {
    // The lambda captures the fixture, so the service must not outlive the test that made it.
    return ModelManagerService([this](std::string_view program,
                                      const std::vector<std::string>& args,
                                      std::optional<std::string_view> input,
                                      std::size_t cap,
                                      std::chrono::milliseconds limit) {
      // Program and arguments are copied because the parameters are views and references good for
      // the call alone. Recording comes before running, so a run that fails is still in the list.
      runs.push_back({std::string(program), args, input.has_value(), cap, limit});
      return bounded_command::run(program, args, input, cap, limit);
    });
  }

  // Replaces the whole status object, so a message left from an earlier state does not linger
  // beside the new one.
  void set_accelerator(const std::string& state) {
    device.edit([&](Json& d) { d["models"]["accelerator_setup"]["status"] = {{"state", state}}; });
  }

  UpdateDevice device;
  std::vector<RunRecord> runs;
};

TEST_F(ModelManagerRuns, EachOperationRunsItsArgumentListWithItsLimit) {
  // The default device's accelerator is already active and would refuse staging, so the last call
  // below needs this state.
  set_accelerator("available");
  auto service = recording_service();
  auto snapshot = service.snapshot();
  ASSERT_TRUE(snapshot) << snapshot.error();
  ASSERT_TRUE(snapshot->recommendation);
  EXPECT_TRUE(service.install(*snapshot->recommendation));
  EXPECT_TRUE(service.start(compact_model));
  EXPECT_TRUE(service.stop(compact_model));
  EXPECT_TRUE(service.remove(compact_model));
  EXPECT_TRUE(service.stage_accelerator());

  const std::vector<std::string> logged = {
      "kavo-model-manager snapshot --format json",
      "kavo-model-manager install --model kavo-assist-8b --revision 2026.11.1 --accept-license",
      "kavo-model-manager start --model kavo-compact-3b",
      "kavo-model-manager stop --model kavo-compact-3b",
      "kavo-model-manager remove --model kavo-compact-3b",
      "kavo-model-manager stage-accelerator",
  };
  EXPECT_EQ(device.command_log(), logged);
  // Matched to the log by position: ten seconds for the snapshot, thirty minutes for install and
  // stage-accelerator, ten minutes for start, stop and remove.
  const std::vector<std::chrono::seconds> limits = {std::chrono::seconds(10),
                                                    std::chrono::seconds(1800),
                                                    std::chrono::seconds(600),
                                                    std::chrono::seconds(600),
                                                    std::chrono::seconds(600),
                                                    std::chrono::seconds(1800)};
  // Fatal on a mismatch, since the loop indexes limits and logged with the position in runs.
  ASSERT_EQ(runs.size(), limits.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].program, "kavo-model-manager") << logged[i];
    EXPECT_EQ(runs[i].limit, limits[i]) << logged[i];
    EXPECT_FALSE(runs[i].had_input) << logged[i];
    EXPECT_EQ(runs[i].output_cap, 1'048'576U) << logged[i];
  }
}

TEST_F(ModelManagerRuns, ARefusedSnapshotFailsWithItsStandardErrorCutAndTrimmed) {
  struct Case {
    std::string name;
    std::string fault;
    std::string error;
  };
  std::string long_text;
  for (int i = 0; i < 600; ++i) {
    long_text += "é";
  }
  // Each é is two bytes in UTF-8, so 512 of them take 1024 bytes. A cut counted in bytes would
  // keep 256 characters and fail this case.
  std::string first_512;
  for (int i = 0; i < 512; ++i) {
    first_512 += "é";
  }
  const std::vector<Case> cases = {
      {"a short message", "  disk full\n", "disk full"},
      {"an empty standard error", "", ""},
      {"600 characters keep their first 512", long_text, first_512},
  };
  ModelManagerService service;
  for (const auto& c : cases) {
    device.fault("models.snapshot", c.fault);
    auto snapshot = service.snapshot();
    // error() may be read only once the outcome is known to have failed. The empty case shows that
    // a failure can carry no text, so callers must test the outcome and not the message.
    ASSERT_FALSE(snapshot) << c.name;
    EXPECT_EQ(snapshot.error(), c.error) << c.name;
  }
}

TEST_F(ModelManagerRuns, ARefusedRequestFailsWithTheServicesOwnWords) {
  ModelManagerService service;
  // compact_model would otherwise start, so the refusal is injected. Its text must not surface:
  // unlike a snapshot, a refused start answers with fixed words.
  device.fault("models.start", "the GPU is busy");
  EXPECT_EQ(service.start(compact_model), std::unexpected(std::string("model service refused start")));
  EXPECT_EQ(service.stop("missing"), std::unexpected(std::string("model service refused stop")));
  EXPECT_EQ(service.remove("missing"), std::unexpected(std::string("model service refused remove")));
  EXPECT_EQ(run_model_command("stop", "missing"), std::unexpected(std::string("model service refused stop")));
  EXPECT_EQ(service.install(package_at("other", "r1")),
            std::unexpected(std::string("model service refused the installation")));
  EXPECT_EQ(service.stage_accelerator(), std::unexpected(std::string("accelerator setup service refused the request")))
      << "the default device's accelerator is already active";
}

TEST_F(ModelManagerRuns, AnInvalidDocumentNamesTheReadersError) {
  // Replacing the whole models section drops hardware, which the reader requires. The comparison
  // ends before the line number, so the position may change freely.
  device.edit([](Json& d) { d["models"] = {{"models", Json::array()}}; });
  auto missing = ModelManagerService().snapshot();
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("model service returned invalid status: missing field `hardware` at line "))
      << missing.error();

  device.edit([](Json& d) { d["models"] = {{"snapshot_text", "not json"}}; });
  auto garbled = local_model_snapshot();
  ASSERT_FALSE(garbled);
  EXPECT_TRUE(garbled.error().starts_with("model service returned invalid status: expected ident")) << garbled.error();
}

TEST_F(ModelManagerRuns, AToolThatCannotRunMakesEveryOperationUnavailable) {
  // dir is declared first and so destroyed last: the file still exists while the environment
  // variable points at it.
  kavo_test::TempDir dir;
  kavo_test::write_file(dir / "not-a-program", "plain text\n");
  kavo_test::ScopedEnv broken("KAVO_SIM_TOOLS", (dir / "not-a-program").string());
  ModelManagerService service;
  // Generic because snapshot() holds a different value type from the other operations. A success
  // becomes an empty string, which fails the prefix check below under the operation's name.
  auto error_of = [](const auto& outcome) { return outcome ? std::string() : outcome.error(); };
  const std::vector<std::pair<std::string, std::string>> errors = {
      {"snapshot", error_of(service.snapshot())},
      {"install", error_of(service.install(package_at("m", "r")))},
      {"start", error_of(service.start("m"))},
      {"stop", error_of(service.stop("m"))},
      {"remove", error_of(service.remove("m"))},
      {"stage", error_of(service.stage_accelerator())},
  };
  for (const auto& [name, error] : errors) {
    EXPECT_TRUE(error.starts_with("model service is unavailable: ")) << name << ": " << error;
    EXPECT_GT(error.size(), std::string_view("model service is unavailable: ").size()) << name << " says why";
  }
}

} // namespace
} // namespace settings
