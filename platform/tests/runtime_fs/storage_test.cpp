// The synced-storage protocol between the client and the simulated service,
// on a temporary socket, and the device's own service.

#include <runtime_fs/storage.hpp>
#include <runtime_fs/storage_service.hpp>

#include <sim/device_store.hpp>
#include <unix_socket/socket_address.hpp>

#include <kavo_test/device.hpp>
#include <kavo_test/temp_dir.hpp>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <thread>

namespace runtime_fs::storage {
namespace {

using sim::Json;

// The figures agree with each other, and the eviction test relies on it: 2000 + 1000 + 500 + 0
// gives the root's 3500 reclaimable bytes, and 6000 local plus 3000 remote gives the total of
// 9000. The "eviction" key scripts whether a file is freed at once or queued.
Json synced_fixture() {
  return Json::parse(R"({
    "online": true,
    "roots": [{"name": "Documents", "total_bytes": 9000, "local_bytes": 6000, "remote_only_bytes": 3000,
               "reclaimable_bytes": 3500}],
    "files": [
      {"path": "Documents/a.mov", "name": "a.mov", "root": "Documents", "reclaimable_bytes": 2000, "eviction": "free"},
      {"path": "Documents/b", "name": "b", "root": "Documents", "reclaimable_bytes": 1000, "eviction": "queue"},
      {"path": "Documents/c.txt", "name": "c.txt", "root": "Documents", "reclaimable_bytes": 500, "eviction": "free"},
      {"path": "Documents/pinned", "name": "pinned", "root": "Documents", "reclaimable_bytes": 0}
    ]})");
}

// Holds a simulated service and the store behind it, and gives each request a new client. Members
// are destroyed in reverse order of declaration, so the service goes first, then its store, and
// the folder with the socket last; keep that order when adding members.
class StorageProtocol : public ::testing::Test {
protected:
  // The service of a device whose "synced" section is `section`.
  void serve(Json section, Json faults = Json::object()) {
    // This replaces the store of an earlier call while that call's service may still be running,
    // so a test that serves twice must reset the service first.
    store = sim::DeviceStore::in_memory(Json{{"synced", std::move(section)}, {"faults", std::move(faults)}});
    auto started = SimulatedStorageService::start(socket, *store);
    // A failed assertion leaves only this helper, not the test that called it, and the service
    // then stays unset.
    ASSERT_TRUE(started) << started.error().display();
    service = std::move(*started);
  }
  // Connects anew for each call, because the service closes a connection after one answer. A
  // failure to connect and a failure to answer come back through the same error type.
  std::expected<SyncedStorageSnapshot, StorageError> snapshot() {
    auto client = StorageClient::connect(socket);
    if (!client) {
      return std::unexpected(client.error());
    }
    return client->snapshot();
  }
  std::expected<EvictionReport, StorageError> evict(const std::vector<std::string>& paths) {
    auto client = StorageClient::connect(socket);
    if (!client) {
      return std::unexpected(client.error());
    }
    std::vector<EvictionSelection> files;
    for (const auto& path : paths) {
      files.push_back(EvictionSelection{path});
    }
    return client->evict(files);
  }

  kavo_test::TempDir folder;
  std::filesystem::path socket = folder / "fs-storage.sock";
  std::shared_ptr<sim::DeviceStore> store;
  std::unique_ptr<SimulatedStorageService> service;
};

TEST_F(StorageProtocol, ASnapshotCarriesTheFilesRootsAndOnlineFlag) {
  serve(synced_fixture());
  auto taken = snapshot();
  ASSERT_TRUE(taken) << taken.error().display();
  EXPECT_TRUE(taken->online);
  ASSERT_EQ(taken->roots.size(), 1u);
  // The values are the name, then total, local, remote-only and reclaimable bytes, in the order of
  // the fixture's keys.
  EXPECT_EQ(taken->roots[0], (SyncedRootUsage{"Documents", 9000, 6000, 3000, 3500}));
  ASSERT_EQ(taken->files.size(), 4u);
  EXPECT_EQ(taken->files[0], (SyncedFileState{"Documents/a.mov", "a.mov", 2000}));
  EXPECT_EQ(taken->files[3].reclaimable_bytes, 0u);
  EXPECT_EQ(EvictionSelection::from(taken->files[1]).path, "Documents/b");
}

TEST_F(StorageProtocol, AnEvictionFreesAndQueuesAsScriptedAndTheNextSnapshotShowsIt) {
  serve(synced_fixture());
  auto report = evict({"Documents/a.mov", "Documents/b", "Documents/pinned", "Documents/missing"});
  ASSERT_TRUE(report) << report.error().display();
  // One file freed, one queued, 2000 bytes. Only a.mov counts towards the bytes; the 1000 of the
  // queued file are left out, and the pinned and the missing path add nothing and cause no error.
  EXPECT_EQ(*report, (EvictionReport{1, 1, 2000})) << "what is not reclaimable is skipped";

  auto after = snapshot();
  ASSERT_TRUE(after);
  std::vector<std::string> paths;
  for (const auto& file : after->files) {
    paths.push_back(file.path);
  }
  // The freed file leaves the list, while the queued one stays in it.
  EXPECT_EQ(paths, (std::vector<std::string>{"Documents/b", "Documents/c.txt", "Documents/pinned"}));
  EXPECT_EQ(after->files[0].reclaimable_bytes, 0u) << "a queued file is no longer offered";
  // Freeing a.mov moves 2000 bytes from local (6000 to 4000) to remote-only (3000 to 5000) and
  // leaves the total alone. Reclaimable drops by the freed and the queued file together: 3500 -
  // 2000 - 1000 = 500.
  EXPECT_EQ(after->roots[0], (SyncedRootUsage{"Documents", 9000, 4000, 5000, 500}));
  EXPECT_EQ(service->connections(), 2u) << "each request has its own connection";
}

TEST_F(StorageProtocol, OneConnectionCarriesOneRequest) {
  serve(synced_fixture());
  auto client = StorageClient::connect(socket);
  ASSERT_TRUE(client);
  // The first request must succeed, or the failure of the second would prove nothing about the
  // connection being used up.
  ASSERT_TRUE(client->snapshot());
  EXPECT_FALSE(client->snapshot()) << "the service closed the connection after its answer";
}

// Each case makes one snapshot and one eviction against the same service. An empty expected text
// means that the request succeeds, so a case can fail one request and let the other through.
TEST_F(StorageProtocol, FailuresAreErrorsWithADisplayText) {
  struct Case {
    std::string name;
    Json section;
    Json faults;
    std::string snapshot_error;
    std::string evict_error;
  };
  Json closing = synced_fixture();
  closing["close_without_answer"] = true;
  Json offline = synced_fixture();
  // Being offline does not stop a snapshot; only the eviction is refused, since it depends on the
  // remote copies.
  offline["online"] = false;
  Json malformed = synced_fixture();
  // A string where the list belongs makes the snapshot fail, while the eviction is still expected
  // to return without an error.
  malformed["files"] = "none";
  const std::vector<Case> cases = {
      {"faults",
       synced_fixture(),
       Json{{"synced.snapshot", "the index is locked"}, {"synced.evict", "remote copies are unverified"}},
       "the index is locked",
       "remote copies are unverified"},
      {"closes",
       closing,
       Json::object(),
       "the sync storage service closed the connection without an answer",
       "the sync storage service closed the connection without an answer"},
      {"offline",
       offline,
       Json::object(),
       "",
       "the sync storage service is offline, so no remote copy can be verified"},
      {"malformed section", malformed, Json::object(), "the synced service's file list is malformed", ""},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // The old service has to be gone before serve replaces its store and starts another one on the
    // same socket path.
    service.reset();
    serve(each.section, each.faults);
    auto taken = snapshot();
    EXPECT_EQ(taken ? "" : taken.error().display(), each.snapshot_error);
    auto report = evict({"Documents/a.mov"});
    EXPECT_EQ(report ? "" : report.error().display(), each.evict_error);
  }
}

// A Unix socket's address holds 107 bytes; a device folder in a long home
// or temporary folder puts its socket deeper than that.
TEST_F(StorageProtocol, ASocketDeeperThanAnAddressHoldsIsServed) {
  socket = folder / std::string(120, 'd') / "fs-storage.sock";
  // Makes sure the path really is too long for an address, whatever the temporary folder is;
  // otherwise the test could pass without trying the long case.
  ASSERT_GT(socket.native().size(), sizeof(sockaddr_un{}.sun_path));
  serve(synced_fixture());
  auto taken = snapshot();
  ASSERT_TRUE(taken) << taken.error().display();
  EXPECT_EQ(taken->files.size(), 4u);
  EXPECT_TRUE(evict({"Documents/a.mov"}));

  // Here the length is in the last component, 120 + 5 = 125 characters, rather than in a folder
  // above it. Both the service and the client must report this with the same text.
  socket = folder / (std::string(120, 'n') + ".sock");
  auto refused = SimulatedStorageService::start(socket, *store);
  ASSERT_FALSE(refused) << "a name alone longer than an address";
  EXPECT_EQ(refused.error().display(), unix_socket::path_too_long);
  EXPECT_EQ(StorageClient::connect(socket).error().display(), unix_socket::path_too_long);
}

// Nothing has been served, so the socket file does not exist, and the system's reason appears in
// the message.
TEST_F(StorageProtocol, NobodyListeningIsAnError) {
  auto taken = snapshot();
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().display(), "nothing answers on its socket (No such file or directory)");
}

// A peer that answers one connection with `reply` and closes.
std::thread answer_once(const std::filesystem::path& socket, std::string reply) {
  auto address = unix_socket::SocketAddress::of(socket);
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_TRUE(address && ::bind(listener, address->get(), address->size()) == 0) << socket;
  EXPECT_EQ(::listen(listener, 1), 0);
  // The socket is already bound and listening when the thread starts, so a client may connect as
  // soon as this function returns; the connection waits in the queue until it is accepted. The
  // caller must join the thread.
  return std::thread([listener, reply = std::move(reply)] {
    int connection = ::accept(listener, nullptr, nullptr);
    // The request is read but not looked at, as the reply is fixed.
    char request[256];
    (void)::recv(connection, request, sizeof(request), 0);
    std::string_view rest = reply;
    while (!rest.empty()) {
      // A send may take only part of a long reply, hence the loop. The client may hang up before
      // the end, and MSG_NOSIGNAL turns that into an error return instead of a SIGPIPE that would
      // end the test process.
      ssize_t sent = ::send(connection, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (sent <= 0) {
        break;
      }
      rest.remove_prefix(static_cast<std::size_t>(sent));
    }
    ::close(connection);
    ::close(listener);
  });
}

TEST_F(StorageProtocol, AnAnswerTooDeepTooLongOrOfAnotherShapeIsAnError) {
  struct Case {
    std::string name;
    std::string reply;
    std::string error;
  };
  // The long reply has no newline, so the client has to give up on length alone, not wait for the
  // line to end. The "other kind" reply is a valid object, but it answers an eviction where a
  // snapshot was asked for.
  const std::vector<Case> cases = {
      {"deep",
       std::string(65, '[') + std::string(65, ']') + "\n",
       "the sync storage service answered with JSON that nests too deeply"},
      {"long", std::string(answer_line_cap + 70000, ' '), "the sync storage service's answer is too long"},
      {"not JSON", "snapshot\n", "the sync storage service answered something that is not a JSON object"},
      {"other kind",
       R"({"report":{}})"
       "\n",
       "the sync storage service gave an answer of another kind"},
      {"malformed",
       R"({"snapshot":{"online":true,"roots":[],"files":[{"path":1}]}})"
       "\n",
       "the sync storage service's snapshot is malformed"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // Closing a Unix socket leaves its file behind, and binding to an existing path fails, so the
    // previous case's file must go first.
    std::filesystem::remove(socket);
    auto peer = answer_once(socket, each.reply);
    auto taken = snapshot();
    // Joined before the assertion, because an early return with a joinable thread would end the
    // process.
    peer.join();
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().display(), each.error);
  }
}

TEST(DeviceStorageService, StartsAtTheFirstConnectionAndCanBeScriptedNotToListen) {
  kavo_test::XdgSandbox sandbox;
  Json device = Json::object();
  device["synced"] = synced_fixture();
  kavo_test::write_device(sandbox, device.dump());
  EXPECT_FALSE(std::filesystem::exists(device_socket())) << "nothing listens before a connection";
  // No service is started by the test; connecting to the device's own socket is what brings it up,
  // from the "synced" section of the device file.
  auto client = StorageClient::connect(device_socket());
  ASSERT_TRUE(client) << client.error().display();
  auto taken = client->snapshot();
  ASSERT_TRUE(taken) << taken.error().display();
  EXPECT_EQ(taken->files.size(), 4u);

  // The device file is rewritten while the service from the first connection has already run, so
  // the setting must take effect for the next connection too. The client sees the same error as
  // for a socket that was never there.
  device["synced"]["listening"] = false;
  kavo_test::write_device(sandbox, device.dump());
  auto refused = StorageClient::connect(device_socket());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "nothing answers on its socket (No such file or directory)");
}

} // namespace
} // namespace runtime_fs::storage
