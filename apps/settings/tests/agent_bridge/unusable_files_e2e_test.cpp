// kavo-settings started with folders, pipes and oversized files where its
// stored files and the device's files belong: it starts, serves every page
// and says which files it could not read.

#include "running_settings.hpp"

#include <kavo_test/unusable_files.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settings_e2e;
using kavo_test::UnusableFile;

// One path that gets an unusable file in place of a real one. The test walks the same list twice,
// first to place the files and later to check the log and the disk.
struct Placed {
  std::filesystem::path path;
  UnusableFile kind;
  // Whether the program's log names the file once its page was opened.
  bool named_in_log;
};

// The paths lie in the sandbox of `settings`, so the list can only be built once that object has
// set up its folders. It covers the device document itself, so the fixture device written just
// before is not readable either.
std::vector<Placed> unusable_files(const RunningSettings& settings) {
  return {
      {settings.config_file("settings.json"), UnusableFile::fifo, true},
      {settings.config_file("settings-store.json"), UnusableFile::folder, true},
      {settings.config_file("default-apps.json"), UnusableFile::huge, true},
      {settings.config_file("accounts/accounts.json"), UnusableFile::fifo, true},
      {settings.config_file("state.json"), UnusableFile::huge, true},
      {settings.config_file("roaming-provenance.json"), UnusableFile::fifo, true},
      {settings.data_file("identities/index.json"), UnusableFile::fifo, true},
      {settings.system_file("/etc/kavo/relay.toml"), UnusableFile::fifo, false},
      {settings.system_file("/sys/firmware/efi/efivars/SecureBoot-8be4df61-93ca-11d2-aa0d-00e098032b8c"),
       UnusableFile::folder,
       true},
      {settings.system_file("/etc/os-release"), UnusableFile::huge, true},
      {settings.system_file("/etc/group"), UnusableFile::folder, true},
      {settings.system_file("/proc/meminfo"), UnusableFile::fifo, true},
      {settings.state_file("device.json"), UnusableFile::fifo, true},
      {settings.state_file("display-snapshot.json"), UnusableFile::folder, true},
  };
}

TEST(UnusableFilesEndToEnd, TheProgramStartsServesEveryPageAndNamesWhatItCouldNotRead) {
  std::vector<Placed> placed;
  // The callback runs inside the constructor, after the fixture device is written and before the
  // fork, so the program meets these files on its first read. `placed` is declared outside because
  // the checks below need it after the callback has returned.
  RunningSettings settings(Json::object(), {}, [&](const RunningSettings& s) {
    placed = unusable_files(s);
    for (const auto& file : placed) {
      kavo_test::place_unusable_file(file.path, file.kind);
    }
  });
  ASSERT_TRUE(settings.serving()) << settings.log();

  auto tree = settings.ctl({"tree"});
  ASSERT_EQ(tree.status, 0) << tree.out;
  const Json sections = tree.json()["children"];
  // The exact count keeps the loop below from passing on an empty or shortened tree; it has to
  // change whenever a top-level section is added or dropped.
  ASSERT_EQ(sections.size(), 22U) << tree.out;
  for (const auto& section : sections) {
    const std::string id = section["id"].get<std::string>();
    auto open = settings.invoke(id, "open");
    EXPECT_EQ(open["outcome"], "completed") << id << ": " << open.dump();
    auto built = settings.ask({{"op", "resolve"}, {"id", id}});
    EXPECT_TRUE(built.contains("node")) << id << ": " << built.dump();
  }
  EXPECT_EQ(settings.ctl({"state"}).status, 0) << settings.log();

  // Read only after the loop, since some files are named in the log only once their page was
  // opened.
  const std::string log = settings.log();
  for (const auto& file : placed) {
    if (file.named_in_log) {
      EXPECT_NE(log.find(file.path.string()), std::string::npos) << file.path << "\n" << log;
    }
    // Looks at the directory entry without opening it, as opening a pipe for reading could block
    // the test.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(file.path))) << file.path;
  }
  // A change is refused rather than written over what could not be read.
  auto theme = settings.ctl({"invoke", "settings.section:appearance", "theme", R"({"choice":"Light"})"});
  EXPECT_EQ(theme.json()["outcome"], "failed") << theme.out;
  // Still being a pipe shows that the refused change did not put a regular file in its place.
  EXPECT_EQ(std::filesystem::status(settings.config_file("settings.json")).type(), std::filesystem::file_type::fifo);
}

} // namespace
