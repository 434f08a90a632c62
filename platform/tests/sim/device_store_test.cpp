/*
 * Checks the simulated device: a JSON document with one section per service, opened from a file or
 * held in memory, read by service and operation and changed through update callbacks. A change is
 * refused if a scripted fault or the callback says so, and one that leaves its section as it was
 * writes nothing. Other processes may use the same file, so stores follow its present content
 * instead of what they read earlier. sim::device() adds a fallback that a plain open lacks: on an
 * unusable document it still answers reads from the built-in device.
 */
#include <sim/device_store.hpp>

#include <logging/log.hpp>

#include <kavo_test/swelling_json.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using sim::Json;

namespace {

Json read_json(const std::filesystem::path& path) {
  return Json::parse(kavo_test::read_file(path));
}

// Returns null after recording the failure, as a helper with a return value cannot use ASSERT
// macros; callers check the pointer themselves. An existing file at the path is replaced.
std::shared_ptr<sim::DeviceStore> open_fixture(const std::filesystem::path& path, const Json& fixture) {
  kavo_test::write_file(path, fixture.dump(2));
  auto store = sim::DeviceStore::open(path);
  if (!store) {
    ADD_FAILURE() << store.error();
    return nullptr;
  }
  return *store;
}

// A missing key counts from 0. Reading and adding happen inside the callback, so that no other
// change can come between them.
sim::Result increment(sim::DeviceStore& store, const std::string& key) {
  return store.update("counter", "increment", [&](Json& section) -> sim::Result {
    section[key] = section.value(key, 0) + 1;
    return {};
  });
}

} // namespace

TEST(DeviceStore, AMissingDocumentStartsAsTheBuiltInDevice) {
  kavo_test::TempDir dir;
  // Neither folder exists yet; opening has to create both before it writes the document.
  auto path = dir / "state" / "kavo" / "device.json";
  auto store = sim::DeviceStore::open(path);
  ASSERT_TRUE(store) << store.error();

  EXPECT_EQ(read_json(path), sim::default_document());
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The mask cuts off the file type bits and leaves the permissions, which must allow the owner
  // alone to read and write.
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  auto time = (*store)->read("time", "get_ntp");
  ASSERT_TRUE(time) << time.error();
  EXPECT_EQ(time->at("timezone"), "Europe/Amsterdam");
}

TEST(DeviceStore, TheBuiltInDeviceHasAnObjectPerService) {
  auto document = sim::default_document();
  // These three are spot checks; the loop below goes over all sections, because one that is no
  // object cannot be read or changed.
  for (const auto* service : {"time", "input", "systemd"}) {
    ASSERT_TRUE(document.contains(service)) << service;
  }
  for (const auto& [name, section] : document.items()) {
    EXPECT_TRUE(section.is_object()) << name << " does not parse as an object";
  }
  EXPECT_EQ(document.at("faults"), Json::object());
}

TEST(DeviceStore, AFixtureChangedFromTwoThreadsKeepsEveryChange) {
  kavo_test::TempDir dir;
  auto path = dir / "device.json";
  Json fixture = {{"counter", {{"hits", 0}}}, {"time", {{"timezone", "Asia/Tokyo"}}}};
  auto store = open_fixture(path, fixture);
  ASSERT_TRUE(store);
  // A second store on the same file stands for the simulated-tools process:
  // only the file lock orders its updates against the first store's.
  auto other_process = sim::DeviceStore::open(path);
  ASSERT_TRUE(other_process);

  constexpr int rounds = 20;
  // The ASSERT macros return from this lambda only, so a failure ends one worker and the counts
  // after the joins show the loss.
  auto worker = [&](sim::DeviceStore& target, std::string own) {
    for (int i = 0; i < rounds; ++i) {
      // Both workers raise hits, where a lost update would show, and each raises a key of its own.
      ASSERT_TRUE(increment(target, "hits"));
      ASSERT_TRUE(increment(target, own));
      ASSERT_TRUE(target.read("counter", "read"));
    }
  };
  std::thread first(worker, std::ref(*store), "first");
  std::thread second(worker, std::ref(**other_process), "second");
  first.join();
  second.join();

  auto counter = store->read("counter", "read");
  ASSERT_TRUE(counter) << counter.error();
  // Two workers with 20 rounds each give 40.
  EXPECT_EQ(counter->at("hits"), 2 * rounds);
  auto on_disk = read_json(path);
  EXPECT_EQ(on_disk["counter"]["hits"], 2 * rounds);
  EXPECT_EQ(on_disk["counter"]["first"], rounds);
  EXPECT_EQ(on_disk["counter"]["second"], rounds);
  EXPECT_EQ(on_disk["time"], fixture["time"]) << "a section nobody changed was altered";
}

TEST(DeviceStore, AMalformedDocumentIsAnErrorAndStaysByteIdentical) {
  struct Case {
    std::string name;
    std::string text;
    std::string why;
  };
  std::vector<Case> cases = {
      {"cut short", "{\"time\": {\"ntp\": tr", "syntax error"},
      {"not an object", "[1, 2]", "the top level is not an object"},
      {"faults not an object", "{\"faults\": [\"time.set_ntp\"]}", "\"faults\" is not an object"},
      {"fault without text", "{\"faults\": {\"time.set_ntp\": 5}}", "the fault \"time.set_ntp\" is not an error text"},
      {"nesting past the limit",
       "{\"time\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
       "it nests deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    kavo_test::TempDir dir;
    auto path = dir / "device.json";
    kavo_test::write_file(path, c.text);

    auto store = sim::DeviceStore::open(path);
    ASSERT_FALSE(store) << c.name;
    // rfind with position 0 finds the text only at the very start, which makes this a prefix
    // check.
    EXPECT_EQ(store.error().rfind("the device document " + path.string() + " is malformed: ", 0), 0u) << c.name;
    EXPECT_NE(store.error().find(c.why), std::string::npos) << c.name << ": " << store.error();
    EXPECT_EQ(kavo_test::read_file(path), c.text) << c.name;
  }
}

TEST(DeviceStore, OnAMalformedDocumentReadsSeeTheBuiltInDeviceAndChangesFail) {
  kavo_test::XdgSandbox sandbox;
  auto path = sandbox.state / "kavo" / "device.json";
  const std::string broken = "{\"time\": {\"timezone\": \"Europe/Oslo\",}";
  kavo_test::write_file(path, broken);

  logging::Capture capture;
  // Unlike DeviceStore::open, which fails on such a text, sim::device() still gives a store and
  // lets each call succeed or fail by itself.
  auto& device = sim::device();
  auto changed = device.update("time", "set_ntp", [](Json& time) -> sim::Result {
    time["ntp"] = false;
    return {};
  });
  ASSERT_FALSE(changed) << "a change that cannot be stored is not reported as done";
  EXPECT_EQ(changed.error().rfind("the device document " + path.string() + " is malformed: ", 0), 0u)
      << changed.error();
  auto time = sim::device().read("time", "get_ntp");
  ASSERT_TRUE(time) << time.error();
  EXPECT_EQ(time->at("timezone"), "Europe/Amsterdam") << "the built-in device stands in for reads";
  EXPECT_EQ(time->at("ntp"), true);

  EXPECT_EQ(kavo_test::read_file(path), broken);
  auto warnings = capture.with_message(sim::unusable_document_warning);
  // An update and a read both met the same fault, yet it is warned about once.
  ASSERT_EQ(warnings.size(), 1u);
  ASSERT_NE(warnings[0].field("error"), nullptr);
  EXPECT_NE(warnings[0].field("error")->find("is malformed"), std::string::npos);

  // Mended while running: the document is used again.
  kavo_test::write_file(path, sim::default_document().dump());
  ASSERT_TRUE(device.update("time", "set_ntp", [](Json& time) -> sim::Result {
    time["ntp"] = false;
    return {};
  }));
  EXPECT_EQ(read_json(path)["time"]["ntp"], false);
}

// Without a state folder (neither XDG_STATE_HOME nor HOME) the document lives
// in a folder of the temporary directory, which must be the user's alone.
class NoStateFolder : public ::testing::Test {
protected:
  // Members are built in the order they stand: the directory must exist before TMPDIR names it and
  // before folder is derived from it.
  kavo_test::TempDir temp;
  kavo_test::ScopedEnv tmpdir{"TMPDIR", temp.path().string()};
  kavo_test::ScopedEnv state{"XDG_STATE_HOME", std::nullopt};
  kavo_test::ScopedEnv home{"HOME", std::nullopt};
  std::filesystem::path folder = temp / ("kavo-device-" + std::to_string(::getuid()));
};

TEST_F(NoStateFolder, TheDeviceLivesInAPrivateFolderOfTheTemporaryDirectory) {
  EXPECT_EQ(sim::device_path(), folder / "device.json");
  ASSERT_TRUE(sim::device().update("time", "set_ntp", [](Json& time) -> sim::Result {
    time["ntp"] = false;
    return {};
  }));
  struct stat st {};
  // lstat does not follow links, so a link to a folder would fail the next check.
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(read_json(folder / "device.json")["time"]["ntp"], false);
}

TEST_F(NoStateFolder, AFolderOthersCanWriteToIsNeverUsed) {
  // Created first and opened up with chmod afterwards, since the umask could strip write
  // permission at creation.
  std::filesystem::create_directory(folder);
  ::chmod(folder.c_str(), 0777);
  const std::string planted = sim::default_document().dump();
  kavo_test::write_file(folder / "device.json", planted);

  logging::Capture capture;
  auto changed = sim::device().update("time", "set_ntp", [](Json& time) -> sim::Result {
    time["ntp"] = false;
    return {};
  });
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(),
            "the device document " + (folder / "device.json").string() + " cannot be used: the folder " +
                folder.string() + " is not private: other users can write to it");
  EXPECT_TRUE(sim::device().read("time", "get_ntp")) << "reads see the built-in device";
  EXPECT_EQ(kavo_test::read_file(folder / "device.json"), planted);
  // The refusal comes before a lock file is made, so nothing new appears in the folder.
  EXPECT_FALSE(std::filesystem::exists(folder / "device.json.lock"));
  // The failed update and the read above share a single warning.
  EXPECT_EQ(capture.with_message(sim::unusable_document_warning).size(), 1u);
}

TEST(DeviceStore, ADocumentBrokenWhileRunningIsNeverOverwritten) {
  kavo_test::TempDir dir;
  auto path = dir / "device.json";
  auto store = open_fixture(path, sim::default_document());
  ASSERT_TRUE(store);
  const std::string broken = "{\"time\": ";
  // The store has opened a good document before this; it must not write that content over the
  // broken text.
  kavo_test::write_file(path, broken);

  auto changed = increment(*store, "hits");
  ASSERT_FALSE(changed);
  EXPECT_NE(changed.error().find("is malformed"), std::string::npos) << changed.error();
  // A store opened by path has no built-in device to fall back on, so the read fails too.
  EXPECT_FALSE(store->read("time", "get_ntp"));
  EXPECT_EQ(kavo_test::read_file(path), broken);
}

// Reads share what was parsed while the text stays the same: a rewrite of
// the same length in place, a change by the store and a scripted failure
// added by hand are each seen by the next read, and a caller's copy of a
// section never reaches another read.
TEST(DeviceStore, EveryReadSeesTheDocumentAsItIsNow) {
  kavo_test::TempDir dir;
  auto path = dir / "device.json";
  auto store = open_fixture(path, Json{{"radio", {{"wifi", "on"}}}, {"faults", Json::object()}});
  ASSERT_TRUE(store);
  // Gives the present value, or the error as text, so that one comparison covers both.
  auto wifi = [&] {
    auto section = store->read("radio", "get");
    return section ? section->value("wifi", "") : "error: " + section.error();
  };
  ASSERT_EQ(wifi(), "on");

  auto section = store->read("radio", "get");
  ASSERT_TRUE(section);
  (*section)["wifi"] = "changed by the caller";
  EXPECT_EQ(wifi(), "on");

  // "on" and "no" have the same length, so the size of the file cannot give the change away.
  kavo_test::write_file(path, Json{{"radio", {{"wifi", "no"}}}, {"faults", Json::object()}}.dump(2));
  EXPECT_EQ(wifi(), "no");

  ASSERT_TRUE(store->update("radio", "set", [](Json& radio) -> sim::Result {
    radio["wifi"] = "off";
    return {};
  }));
  EXPECT_EQ(wifi(), "off");

  // The wifi value stays the same; only the fault is new, and it turns the next read into an
  // error.
  kavo_test::write_file(path,
                        Json{{"radio", {{"wifi", "off"}}}, {"faults", {{"radio.get", "the radio is gone"}}}}.dump(2));
  EXPECT_EQ(wifi(), "error: the radio is gone");
}

TEST(DeviceStore, ALookedAtSectionStaysAsReadWhileTheDocumentChanges) {
  kavo_test::TempDir dir;
  auto path = dir / "device.json";
  // A section that is no object does not stop the document from opening; it fails when it is asked
  // for.
  auto store = open_fixture(path, {{"radio", {{"wifi", "on"}}}, {"clock", 5}, {"faults", {{"radio.scan", "busy"}}}});
  ASSERT_TRUE(store);
  // look gives a pointer to the section, unlike read, whose result is a copy the caller may
  // change.
  auto radio = store->look("radio", "get");
  ASSERT_TRUE(radio);
  ASSERT_TRUE(store->update("radio", "set", [](Json& section) -> sim::Result {
    section["wifi"] = "off";
    return {};
  }));
  // This text lacks the clock and the faults, and so replaces more than the section being held.
  kavo_test::write_file(path, R"({"radio": {"wifi": "gone"}})");
  EXPECT_EQ(store->read("radio", "get").value(), (Json{{"wifi", "gone"}}));
  EXPECT_EQ(**radio, (Json{{"wifi", "on"}})) << "the document it came from is kept while it is held";

  kavo_test::write_file(path, R"({"radio": {"wifi": "on"}, "clock": 5, "faults": {"radio.scan": "busy"}})");
  // An absent section is an empty object, not an error.
  EXPECT_EQ(*store->look("absent", "get").value(), Json::object());
  EXPECT_EQ(store->look("radio", "scan").error(), "busy");
  EXPECT_EQ(store->look("clock", "get").error(), "the device section \"clock\" is not an object");
}

TEST(DeviceStore, ScriptedFailuresStopTheOperationAndChangeNothing) {
  // Two ways to fail are mixed: an entry under faults hits one operation, while available set to
  // false makes audio fail without any entry there.
  Json fixture = {
      {"time", {{"timezone", "Asia/Tokyo"}}},
      {"audio", {{"available", false}}},
      {"faults", {{"time.set_timezone", "timedated refused the change"}}},
  };
  struct Case {
    std::string service;
    std::string operation;
    std::optional<std::string> failure;
  };
  std::vector<Case> cases = {
      {"time", "set_timezone", "timedated refused the change"},
      {"time", "set_ntp", std::nullopt},
      {"audio", "set_volume", "the audio service is not available"},
      {"network", "set_wifi", std::nullopt},
  };
  kavo_test::TempDir dir;
  auto path = dir / "device.json";
  auto store = open_fixture(path, fixture);
  ASSERT_TRUE(store);
  for (const auto& c : cases) {
    // fault, read and update must agree: where fault names a failure, the other two fail.
    EXPECT_EQ(store->fault(c.service, c.operation), c.failure) << c.service << "." << c.operation;
    auto read = store->read(c.service, c.operation);
    EXPECT_EQ(read.has_value(), !c.failure) << c.service << "." << c.operation;

    auto before = kavo_test::read_file(path);
    // Tells a change stopped before its callback from one whose result was thrown away afterwards.
    bool ran = false;
    auto changed = store->update(c.service, c.operation, [&](Json& section) -> sim::Result {
      ran = true;
      section["touched"] = true;
      return {};
    });
    if (c.failure) {
      ASSERT_FALSE(changed);
      EXPECT_EQ(changed.error(), *c.failure);
      EXPECT_FALSE(ran);
      EXPECT_EQ(kavo_test::read_file(path), before);
    } else {
      EXPECT_TRUE(changed) << c.service << "." << c.operation;
      EXPECT_EQ(read_json(path)[c.service]["touched"], true);
    }
  }
}

TEST(DeviceStore, ACountedFaultLetsItsFirstCallsPassAndFailsEveryLaterOne) {
  kavo_test::TempDir dir;
  auto path = dir / "device.json";
  auto store = open_fixture(
      path, {{"faults", {{"accounts.store.save", {{"error", "disk full"}, {"after", 2}}}, {"time.set_ntp", "off"}}}});
  ASSERT_TRUE(store);
  std::vector<std::optional<std::string>> seen;
  // With after at 2, calls 1 and 2 pass while calls 3 and 4 fail. Passing and failing calls are
  // both counted, which leaves 4 in the file.
  for (int call = 0; call < 4; ++call) {
    seen.push_back(store->fault("accounts", "store.save"));
  }
  EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, "disk full", "disk full"}));
  // Another process sees the count: it lives in the document.
  EXPECT_EQ(read_json(path)["faults"]["accounts.store.save"]["calls"], 4);
  EXPECT_EQ(store->fault("time", "set_ntp"), "off");

  // With after at 0 the very first call fails, in a store without a file just the same.
  auto in_memory =
      sim::DeviceStore::in_memory({{"faults", {{"accounts.vault.save", {{"error", "gone"}, {"after", 0}}}}}});
  EXPECT_EQ(in_memory->fault("accounts", "vault.save"), "gone");

  // An object with an error but no after is not a valid fault, so the document is refused as a
  // whole.
  kavo_test::write_file(path, R"({"faults": {"accounts.store.save": {"error": "disk full"}}})");
  EXPECT_FALSE(sim::DeviceStore::open(path));
}

TEST(DeviceStore, AFailedChangeSavesNothing) {
  kavo_test::TempDir dir;
  auto path = dir / "device.json";
  auto store = open_fixture(path, {{"time", {{"timezone", "Asia/Tokyo"}}}, {"clock", 5}});
  ASSERT_TRUE(store);
  auto before = kavo_test::read_file(path);

  // The callback alters the section before it refuses; the altered value must be thrown away.
  auto refused = store->update("time", "set_timezone", [](Json& time) -> sim::Result {
    time["timezone"] = "Mars/Olympus";
    return std::unexpected("invalid zone");
  });
  EXPECT_EQ(refused.error(), "invalid zone");
  auto not_a_section = store->update("clock", "tick", [](Json&) -> sim::Result { return {}; });
  EXPECT_EQ(not_a_section.error(), "the device section \"clock\" is not an object");
  EXPECT_EQ(kavo_test::read_file(path), before);
}

TEST(DeviceStore, AChangeThatLeavesItsSectionAsItWasWritesNothing) {
  kavo_test::TempDir dir;
  auto path = dir / "device.json";
  auto store = open_fixture(path, {{"time", {{"timezone", "Asia/Tokyo"}}}});
  ASSERT_TRUE(store);
  // The fixture's text differs from what a save writes, so any save shows.
  kavo_test::write_file(path, R"({"time": {"timezone": "Asia/Tokyo"}})");
  const auto before = kavo_test::read_file(path);
  // Assigning the same value is still a successful update; only the write is skipped.
  ASSERT_TRUE(store->update("time", "set_timezone", [](Json& time) -> sim::Result {
    time["timezone"] = "Asia/Tokyo";
    return {};
  }));
  EXPECT_EQ(kavo_test::read_file(path), before);

  // A section the document lacks is added, even empty.
  ASSERT_TRUE(store->update("radio", "probe", [](Json&) -> sim::Result { return {}; }));
  EXPECT_EQ(read_json(path)["radio"], Json::object());
  // A document removed while running is written back.
  std::filesystem::remove(path);
  // The callback changes nothing, so the write comes from the file being gone.
  ASSERT_TRUE(store->update("time", "probe", [](Json&) -> sim::Result { return {}; }));
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(DeviceStore, ADocumentBesideItChangesApartUnderTheSameStore) {
  kavo_test::TempDir dir;
  auto path = dir / "device.json";
  auto file_store = open_fixture(path, {{"time", {{"timezone", "Asia/Tokyo"}}}});
  ASSERT_TRUE(file_store);
  auto memory_store = sim::DeviceStore::in_memory({{"time", Json::object()}});
  // The same steps run against a file and in memory, as both kinds of store must behave alike.
  for (auto* store : {file_store.get(), memory_store.get()}) {
    const auto document = store->document();
    // A document not yet written reads as null, and push_back turns null into an array, so the
    // first change needs no setup.
    EXPECT_EQ(store->read_beside("log"), Json());
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(store->update_beside("log", [&](Json& log) -> sim::Result {
        log.push_back(i);
        return {};
      }));
    }
    // The 9 is appended before the refusal and must not show up in the next read.
    auto refused = store->update_beside("log", [](Json& log) -> sim::Result {
      log.push_back(9);
      return std::unexpected("no");
    });
    EXPECT_EQ(refused.error(), "no");
    EXPECT_EQ(store->read_beside("log"), Json::array({0, 1}));
    EXPECT_EQ(store->document(), document);
  }
  // The file store puts the document next to its own file, under the given name with .json added.
  EXPECT_EQ(read_json(dir / "log.json"), Json::array({0, 1}));
  kavo_test::write_file(dir / "log.json", "[1,");
  EXPECT_FALSE(file_store->read_beside("log"));
  EXPECT_FALSE(file_store->update_beside("log", [](Json&) -> sim::Result { return {}; }));
  EXPECT_EQ(kavo_test::read_file(dir / "log.json"), "[1,") << "a malformed file is left as it is";
}

TEST(DeviceStore, AStoreInMemoryKeepsItsChanges) {
  auto store = sim::DeviceStore::in_memory({{"input", {{"active_layout", "us"}}}});
  EXPECT_FALSE(store->path());
  ASSERT_TRUE(store->update("input", "set_layout", [](Json& input) -> sim::Result {
    input["active_layout"] = "de";
    return {};
  }));
  EXPECT_EQ(store->read("input", "get_layout")->at("active_layout"), "de");
}

TEST(DeviceStore, TheDocumentLivesUnderTheStateFolder) {
  kavo_test::TempDir scratch;
  struct Case {
    std::optional<std::string> state;
    std::optional<std::string> home;
    std::filesystem::path expected;
  };
  // An absolute XDG_STATE_HOME wins; a relative one is ignored and HOME decides, as if it were
  // unset. With neither, the temporary directory gets a folder that carries the user id.
  std::vector<Case> cases = {
      {"/s", "/home/ada", "/s/kavo/device.json"},
      {std::nullopt, "/home/ada", "/home/ada/.local/state/kavo/device.json"},
      {"relative", "/home/ada", "/home/ada/.local/state/kavo/device.json"},
      {std::nullopt, std::nullopt, scratch / ("kavo-device-" + std::to_string(::getuid())) / "device.json"},
  };
  kavo_test::ScopedEnv tmpdir("TMPDIR", scratch.path().string());
  for (const auto& c : cases) {
    kavo_test::ScopedEnv state("XDG_STATE_HOME", c.state);
    kavo_test::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(sim::device_path(), c.expected);
    EXPECT_EQ(sim::device_folder(), c.expected.parent_path());
  }
}

TEST(DeviceStore, AWorkerStillReadingWhileTheProcessExitsDoesNotCrashIt) {
  kavo_test::XdgSandbox sandbox;
  (void)sim::device().read("network", "list_wifi_networks");
  // The block runs in a child process. std::exit runs static destructors while the detached thread
  // is still reading, and the child must end with code 0 and not by a signal. std::exit does not
  // unwind the stack, so started, which the thread holds by reference, stays alive.
  EXPECT_EXIT(
      {
        std::atomic<bool> started = false;
        std::thread([&started] {
          for (;;) {
            (void)sim::device().read("network", "list_wifi_networks");
            started = true;
          }
        }).detach();
        while (!started) {
          // Waits for one finished read, so that the exit is sure to meet a running worker.
          std::this_thread::yield();
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "");
}

TEST(DeviceStore, TheKernelsMemoryReportFollowsTheDocumentsMemory) {
  struct Case {
    std::string name;
    Json fixture;
    std::string mem_total;
  };
  // A missing hardware section gives the built-in figure, 16777216 kB or 16 GiB. Numbers are
  // right-aligned, so the seven digits of 8388608 further down get one more space.
  const std::vector<Case> cases = {
      {"the built-in device", sim::default_document(), "MemTotal:       16777216 kB\n"},
      {"a document without the section", Json{{"time", Json::object()}}, "MemTotal:       16777216 kB\n"},
      {"a device of its own", Json{{"hardware", {{"memory_kib", 33554432}}}}, "MemTotal:       33554432 kB\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::TempDir dir;
    auto path = dir / "kavo" / "device.json";
    ASSERT_NE(open_fixture(path, c.fixture), nullptr);
    // Opening the store writes the report into a folder beside the document.
    auto meminfo = kavo_test::read_file(dir / "kavo" / "system" / "proc" / "meminfo");
    EXPECT_TRUE(meminfo.starts_with(c.mem_total)) << meminfo;
  }
  kavo_test::TempDir dir;
  auto path = dir / "kavo" / "device.json";
  // Two stores are opened on the same path in turn; the second has half the memory, and its report
  // must replace the first.
  ASSERT_NE(open_fixture(path, sim::default_document()), nullptr);
  ASSERT_NE(open_fixture(path, Json{{"hardware", {{"memory_kib", 8388608}}}}), nullptr);
  EXPECT_TRUE(
      kavo_test::read_file(dir / "kavo" / "system" / "proc" / "meminfo").starts_with("MemTotal:        8388608 kB\n"))
      << "a report left by an earlier figure is written again";
}

TEST(DeviceStore, WhatCannotBeReadWhereTheMemoryReportBelongsIsLeftAndNamed) {
  struct Case {
    std::string name;
    // Puts the obstacle at the path given; its parent folder must exist already.
    std::function<void(const std::filesystem::path& path)> place;
    // The type found after following links, which is why the link case expects a pipe.
    std::filesystem::file_type kind;
  };
  // Opening a pipe for reading normally waits for a writer, so a plain read of the old report
  // would hang the test.
  const std::vector<Case> cases = {
      {"a pipe", [](auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, std::filesystem::file_type::fifo},
      {"a link to a pipe",
       [](auto& path) {
         ASSERT_EQ(::mkfifo((path.parent_path() / "pipe").c_str(), 0600), 0);
         std::filesystem::create_symlink("pipe", path);
       },
       std::filesystem::file_type::fifo},
      {"a folder", [](auto& path) { std::filesystem::create_directory(path); }, std::filesystem::file_type::directory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kavo_test::TempDir dir;
    const auto meminfo = dir / "kavo" / "system" / "proc" / "meminfo";
    std::filesystem::create_directories(meminfo.parent_path());
    c.place(meminfo);
    const bool link = std::filesystem::is_symlink(meminfo);

    logging::Capture log;
    ASSERT_NE(open_fixture(dir / "kavo" / "device.json", sim::default_document()), nullptr);
    // status follows links and is_symlink does not; the two together show that neither a link nor
    // the kind of its target was changed.
    EXPECT_EQ(std::filesystem::status(meminfo).type(), c.kind);
    EXPECT_EQ(std::filesystem::is_symlink(meminfo), link);
    auto events = log.events();
    // Other events may be logged as well, so one that carries this path is enough.
    EXPECT_TRUE(std::ranges::any_of(events, [&](const logging::Event& event) {
      return event.field("path") != nullptr && *event.field("path") == meminfo.string();
    })) << "a warning names the file";
  }
}

TEST(DeviceStore, AChangeWhoseDocumentWouldOutgrowTheReadersIsRefused) {
  kavo_test::TempDir dir;
  auto path = dir / "device.json";
  // Compact, the foreign member is small; saved indented, it is not.
  kavo_test::write_file(path,
                        R"({"time": {"timezone": "Asia/Tokyo"}, "foreign": )" + kavo_test::swelling_json_value() + "}");
  auto opened = sim::DeviceStore::open(path);
  ASSERT_TRUE(opened) << opened.error();
  // Taken after opening, so that only the refused update is measured.
  const auto before = kavo_test::read_file(path);

  auto refused = (*opened)->update("time", "set_timezone", [](Json& time) -> sim::Result {
    time["timezone"] = "Europe/Paris";
    return {};
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "could not write " + path.string() + ": it is larger than 16 MiB, more than can be read back");
  EXPECT_EQ(kavo_test::read_file(path), before);
}
