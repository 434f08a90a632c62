/*
 * Checks how the About page's facts are read from system files and how they fall back when a file
 * is missing or unusable. The first test feeds file contents straight to the parsing functions;
 * the others write files into a temporary folder and load the whole record from it. A second
 * temporary folder stands in for the identity store through an environment variable. Expected
 * results include the identity code and the warnings logged for unusable files.
 */
#include "panes/about/this_device.hpp"

#include "faults/unreadable_file.hpp"
#include "text/file_text.hpp"

#include <kavo_test/identity_fixture.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_test/unusable_files.hpp>
#include <logging/log.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace settings::panes {
namespace {

struct TextCase {
  const char* name;
  std::string file;
  std::string shown;
};

TEST(ThisDevice, TheFilesReadAsThePageShowsThem) {
  // An empty PRETTY_NAME does not end the search: the next line with a value is taken, even if
  // indented, and quotes of either kind are removed.
  const std::vector<TextCase> os_names = {
      {"a quoted name", "NAME=Kavo\nPRETTY_NAME=\"Kavo OS 42\"\n", "Kavo OS 42"},
      {"no pretty name", "NAME=Kavo\nID=kavo\n", "unknown"},
      {"an empty one before one with a value", "PRETTY_NAME=\"\"\n  PRETTY_NAME='Kavo Two'\n", "Kavo Two"},
  };
  for (const auto& c : os_names) {
    EXPECT_EQ(os_name_of(c.file), c.shown) << c.name;
  }
  // Seconds are dropped, not rounded: 90061.5 is 86400 + 3600 + 60 + 1.5 and gives "1d 1h 1m". A
  // larger unit, once shown, keeps the smaller ones even at zero, and a negative count becomes
  // "0m".
  const std::vector<TextCase> uptimes = {
      {"under a minute", "59.99 120.00\n", "0m"},
      {"an hour", "3600.00 1.0\n", "1h 0m"},
      {"a day", "86400 1\n", "1d 0h 0m"},
      {"a day, an hour, a minute and a half second", "90061.5 2\n", "1d 1h 1m"},
      {"a negative count", "-20.5 0\n", "0m"},
      {"no number", "up a while\n", "unknown"},
      {"nothing", "", "unknown"},
  };
  for (const auto& c : uptimes) {
    EXPECT_EQ(uptime_text(c.file), c.shown) << c.name;
  }
  // Units are steps of 1024. 524288 kB / 1024 is 512 MB, and 1000000 / 1024 is 976.6, rounded to
  // 977. At 1048576 kB the text changes to GB with one decimal. Unlike the system name, an
  // indented line is not accepted here.
  const std::vector<TextCase> memories = {
      {"half a gibibyte", "MemTotal:         524288 kB\nMemFree: 1 kB\n", "512 MB"},
      {"one gibibyte", "MemTotal: 1048576 kB\n", "1.0 GB"},
      {"a million kibibytes", "MemTotal: 1000000 kB\n", "977 MB"},
      {"only the first line counts", "MemTotal: 1000000 kB\nMemTotal: 1048576 kB\n", "977 MB"},
      {"an indented line", "  MemTotal: 1048576 kB\n", "unknown"},
      {"no number", "MemTotal: lots\n", "unknown"},
  };
  for (const auto& c : memories) {
    EXPECT_EQ(memory_text(c.file), c.shown) << c.name;
  }
  EXPECT_EQ(processor_of("processor\t: 0\nmodel name\t:  \nmodel name\t: Kavo K1 @ 3 GHz\n"), "Kavo K1 @ 3 GHz");
  EXPECT_EQ(processor_of("processor\t: 0\n"), "unknown");
}

class ThisDeviceFromFiles : public ::testing::Test {
protected:
  // The paths point into the temporary folder whether or not the files exist, so a file a test
  // does not write counts as missing.
  ThisDeviceFiles files() const {
    ThisDeviceFiles paths;
    paths.os_release = dir.path() / "os-release";
    paths.osrelease = dir.path() / "osrelease";
    paths.uptime = dir.path() / "uptime";
    paths.hostname = dir.path() / "hostname";
    paths.cpuinfo = dir.path() / "cpuinfo";
    paths.meminfo = dir.path() / "meminfo";
    return paths;
  }
  void write(const char* name, const std::string& text) const { kavo_test::write_file(dir.path() / name, text); }

  kavo_test::TempDir dir;
  // Empty until a test adds an identity.
  kavo_test::TempDir identity;
  // This must stay below the folder it names: members are initialized in the order they are
  // declared, and the path is read here.
  kavo_test::ScopedEnv root_env{runtime_identity::unix::identity_root_variable, identity.path().string()};
};

TEST_F(ThisDeviceFromFiles, WithoutIdentityTheCodeComesFromTheHostName) {
  write("hostname", "abc\n");
  write("osrelease", " 6.9.0-kavo \n");
  auto device = load_this_device(files());
  EXPECT_EQ(device.hostname, "abc");
  EXPECT_EQ(device.kernel, "6.9.0-kavo");
  EXPECT_EQ(device.os_name, "unknown") << "no os-release";
  EXPECT_EQ(device.uptime, "unknown");
  EXPECT_EQ(device.processor, "unknown");
  EXPECT_EQ(device.memory, "unknown");
  EXPECT_EQ(device.architecture, "x86_64");
  EXPECT_FALSE(device.identity_name);
  // The code is pinned for a fixed host name. A change to how it is derived would give existing
  // devices a different code, and this check would show it.
  EXPECT_EQ(identity_code(device), "e168·0151·0db8·9efd");

  // A host name file with just a line break counts as having no name, so the placeholder is used.
  write("hostname", "\n");
  device = load_this_device(files());
  EXPECT_EQ(device.hostname, "this-device");
  EXPECT_EQ(identity_code(device), "cb03·1de3·94c4·f5c4");
}

TEST_F(ThisDeviceFromFiles, AFileThatCannotBeUsedIsNamedOnceAndThePageShowsItsFallback) {
  write("hostname", "abc\n");
  write("uptime", "3600 1\n");
  kavo_test::place_unusable_file(dir.path() / "os-release", kavo_test::UnusableFile::huge);
  kavo_test::place_unusable_file(dir.path() / "osrelease", kavo_test::UnusableFile::folder);
  // Opening a pipe that has no writer normally blocks, so the loader has to notice the file type
  // instead of waiting for text.
  kavo_test::place_unusable_file(dir.path() / "cpuinfo", kavo_test::UnusableFile::fifo);
  // The byte 0xff cannot occur in UTF-8, so this file can be read but its text is refused.
  write("meminfo", "MemTotal: \xff 1 kB\n");

  // The capture has to exist before the load, whose warnings it collects.
  logging::Capture log;
  auto device = load_this_device(files());
  EXPECT_EQ(device.os_name, "unknown");
  EXPECT_EQ(device.kernel, "unknown");
  EXPECT_EQ(device.processor, "unknown");
  EXPECT_EQ(device.memory, "unknown");
  EXPECT_EQ(device.hostname, "abc");
  EXPECT_EQ(device.uptime, "1h 0m");

  std::map<std::string, std::string> named;
  for (const auto& warning : log.with_message(unreadable_file_warning)) {
    // emplace reports false when the path is already a key, which is how a second warning about
    // the same file is caught.
    EXPECT_TRUE(named.emplace(*warning.field("path"), *warning.field("error")).second)
        << *warning.field("path") << " is named twice";
  }
  const auto error_of = [&](const char* name) { return named[(dir.path() / name).string()]; };
  // The count is checked before the lookups below, because the lookup uses operator[], which adds
  // an empty entry for a path that was not named.
  EXPECT_EQ(named.size(), 4U);
  EXPECT_EQ(error_of("os-release"),
            "could not read " + (dir.path() / "os-release").string() + ": it is larger than 16 MiB");
  EXPECT_EQ(error_of("osrelease"),
            "could not read " + (dir.path() / "osrelease").string() + ": it is a folder, not a file");
  EXPECT_EQ(error_of("cpuinfo"), "could not read " + (dir.path() / "cpuinfo").string() + ": it is a pipe, not a file");
  EXPECT_EQ(error_of("meminfo"), not_utf8_reason);
}

TEST_F(ThisDeviceFromFiles, AnIdentityNamedBySpacesIsNotConnectedButKeepsItsCode) {
  // The name is three spaces, but the key is valid. The record must drop the name and still keep
  // the key, from which the code is made.
  ASSERT_TRUE(runtime_identity::unix::add_identity(
      identity.path() / "identities", "personal", "   ", kavo_test::test_seed(1), true));
  write("hostname", "abc\n");
  auto device = load_this_device(files());
  EXPECT_FALSE(device.identity_name);
  ASSERT_TRUE(device.identity_key);
  const auto key = kavo_test::test_key(1);
  // The text needs 23 bytes: 16 hex digits, three middle dots of two bytes each in UTF-8, and the
  // closing zero.
  char expected[32];
  std::snprintf(expected,
                sizeof expected,
                "%02x%02x·%02x%02x·%02x%02x·%02x%02x",
                key[0],
                key[1],
                key[2],
                key[3],
                key[4],
                key[5],
                key[6],
                key[7]);
  EXPECT_EQ(identity_code(device), expected);
}

} // namespace
} // namespace settings::panes
