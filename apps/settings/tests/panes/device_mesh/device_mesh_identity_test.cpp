// The trusted devices are read on the pane's worker: on a fresh profile that
// read writes the default identity, held here on a slow disk while the
// window draws and answers and the cards that name devices say they load.

#include "device_mesh_fixture.hpp"

#include "app/settings_app.hpp"

#include "actions/state_values.hpp"

#include <file_writer/file_writer.hpp>
#include <kavo_test/identity_fixture.hpp>
#include <kavo_test/watched_writes.hpp>
#include <kavo_test/widget_tree.hpp>
#include <kavo_test/window_goes_on.hpp>
#include <kavo_ui/widgets/button.hpp>
#include <runtime_identity/unix.hpp>

namespace settings::panes {
namespace {

using kavo_test::find_widget;
using kavo_test::page_texts;
using kavo_test::shows;

class DeviceMeshFirstLook : public DeviceMeshFixture {
protected:
  DeviceMeshPane& pane() { return *find_widget<DeviceMeshPane>(driver->root()); }
  bool loading() { return pane().trusted_devices().loading; }

  // The identities of the data folder, where the default one is put.
  kavo_test::ScopedEnv data_folder{runtime_identity::unix::identity_root_variable, ""};
};

TEST_F(DeviceMeshFirstLook, TheDefaultIdentityIsWrittenOffTheWindowsThreadWhileThePageSaysItLoads) {
  const auto index = sandbox.data / "kavo" / "identities" / runtime_identity::unix::index_file_name;
  kavo_test::WatchedWrites disk(runtime_identity::unix::default_identity_files());
  open_section(SettingsSection::devices_sync, kavo_test::window_of(kavo_ui::SurfaceSize{1280, 3200, 1.0}));
  driver->pump();
  ASSERT_TRUE(disk.reached()) << "the identity's first write waits on the disk";
  ASSERT_TRUE(loading());
  auto texts = page_texts(pane());
  EXPECT_EQ(std::ranges::count(texts, std::string(trusted_devices_loading)), 3)
      << "the trusted devices, the route's target and its source";
  EXPECT_FALSE(shows(texts, "No certified target")) << "nothing is said of devices not read yet";
  EXPECT_TRUE(file_writer::busy()) << "the files it may write count as writes in progress";
  EXPECT_TRUE(kavo_test::window_goes_on(*driver, *road));
  EXPECT_FALSE(std::filesystem::exists(index));

  disk.release();
  ASSERT_TRUE(kavo_test::run_until(*driver, [this] { return !loading(); }));
  texts = page_texts(pane());
  EXPECT_FALSE(shows(texts, trusted_devices_loading));
  for (const auto* device : {"This laptop", "Travel laptop", "Home server"}) {
    EXPECT_TRUE(shows(texts, device)) << device;
  }
  EXPECT_TRUE(std::filesystem::exists(index));
  const auto written = disk.written();
  EXPECT_NE(std::ranges::find(written, index), written.end()) << "by the worker";
  EXPECT_TRUE(disk.flushed_on_window_thread().empty()) << disk.flushed_on_window_thread().front();
}

// A worker that could not start, or that ended without a word, leaves the
// card saying why instead of loading for ever.
TEST_F(DeviceMeshFirstLook, AReadThatNeverAnswersSaysWhy) {
  struct Case {
    std::string name;
    WorkerStarter workers;
    std::string said;
  };
  std::vector<Case> cases;
  cases.push_back({"no thread", WorkerStarter::refusing_threads(), "Device list unavailable: "});
  cases.push_back(
      {"no answer", WorkerStarter::dropping_results(), "Device list unavailable: the work ended without an answer"});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pane = DeviceMeshPane().with_requests(requests);
    pane.use_workers(c.workers);
    sync(pane);
    sync(pane);
    EXPECT_FALSE(pane.trusted_devices().loading);
    ASSERT_TRUE(pane.trusted_devices().devices_error);
    const auto texts = page_texts(*pane.fresh_page());
    EXPECT_TRUE(std::ranges::any_of(texts, [&](const std::string& text) { return text.starts_with(c.said); }))
        << c.said;
    EXPECT_FALSE(shows(texts, trusted_devices_loading));
  }
}

// The window holds a revocation being written: the next page of the section
// shows the row being revoked, then revoked, and the line that says so.
class DeviceMeshRevocation : public DeviceMeshFixture {};

TEST_F(DeviceMeshRevocation, ARevocationWhosePageWentIsShownByTheNextPage) {
  kavo_test::IdentityFixture fleet;
  fleet.write();
  const auto laptop = kavo_test::test_key(kavo_test::IdentityFixture::laptop);
  auto jobs = std::make_shared<HeldWorkers>();
  {
    auto pane = open();
    sync(pane);
    pane.use_workers(WorkerStarter::holding(jobs));
    for (int press = 0; press < 2; ++press) {
      put_state(document, personal_device_key("revoke", laptop), true);
      sync(pane);
    }
    ASSERT_EQ(pane.trusted_devices().revoking, laptop);
  }
  auto pane = open();
  sync(pane);
  EXPECT_EQ(pane.trusted_devices().revoking, laptop) << "read again, and still being written";
  const auto page = pane.fresh_page();
  const auto* row = kavo_test::find_control<kavo_ui::Button>(*page, personal_device_key("revoke", laptop));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->label(), revoking_label);

  ASSERT_EQ(jobs->run_all(), 1U);
  sync(pane);
  EXPECT_FALSE(pane.trusted_devices().revoking);
  EXPECT_EQ(pane.shown_status(), "Laptop can no longer access your workspaces");
  EXPECT_TRUE(std::ranges::any_of(pane.trusted_devices().devices,
                                  [](const auto& device) { return device.label == "Laptop" && device.revoked; }));
}

} // namespace
} // namespace settings::panes
