/*
 * Scripts the portal in a simulated device document and checks that FileChooser::open gives the
 * chosen paths, an empty list or the portal's error text.
 */
#include <runtime_portal/file_chooser.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using sim::Json;

TEST(FileChooser, AnswersWhatThePortalScripts) {
  const struct {
    const char* name;
    Json portal;
    Json faults;
    // Cancelling is a success with an empty list, not an error; only the scripted fault gives the
    // unexpected side.
    std::expected<std::vector<std::string>, std::string> want;
  } cases[] = {
      {"a chosen file",
       {{"file_chooser", {{"chosen", {"/etc/ssl/campus.pem", "/tmp/other.pem"}}}}},
       Json::object(),
       std::vector<std::string>{"/etc/ssl/campus.pem", "/tmp/other.pem"}},
      {"cancelled", {{"file_chooser", {{"cancelled", true}}}}, Json::object(), std::vector<std::string>{}},
      {"nothing scripted", Json::object(), Json::object(), std::vector<std::string>{}},
      {"a portal error",
       Json::object(),
       {{"portal.file_chooser", "the portal is not running"}},
       std::unexpected(std::string("the portal is not running"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new sandbox for each case, since the title check below expects exactly one recorded title.
    kavo_test::XdgSandbox sandbox;
    auto document = sim::default_document();
    document["portal"] = c.portal;
    document["faults"] = c.faults;
    kavo_test::write_device(sandbox, document.dump());
    EXPECT_EQ(runtime_portal::FileChooser::open("Choose organization CA certificate"), c.want);
    // The title is compared only where the call succeeds; the failing case says nothing about what
    // gets recorded.
    if (c.want) {
      EXPECT_EQ(Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)))["portal"]["chooser_titles"],
                Json({"Choose organization CA certificate"}));
    }
  }
}
