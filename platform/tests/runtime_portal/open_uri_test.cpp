/*
 * Checks that an opened address is recorded in the device document and that a scripted fault comes
 * back as the error text.
 */
#include <runtime_portal/open_uri.hpp>

#include <sim/device_store.hpp>

#include <kavo_test/device.hpp>

#include <gtest/gtest.h>

namespace {

using sim::Json;

TEST(OpenUri, RecordsTheAddressOrFailsWithThePortalsText) {
  kavo_test::XdgSandbox sandbox;
  ASSERT_TRUE(runtime_portal::OpenUri::open("https://portal.example/login"));
  EXPECT_EQ(Json::parse(kavo_test::read_file(kavo_test::device_file(sandbox)))["portal"]["opened_uris"],
            Json::array({"https://portal.example/login"}));
  // Replaces the whole document, so the address recorded above is gone and only the fault is left.
  kavo_test::write_device(sandbox, R"({"faults": {"portal.open_uri": "no browser is installed"}})");
  EXPECT_EQ(runtime_portal::OpenUri::open("https://portal.example/login"),
            std::unexpected(std::string("no browser is installed")));
}

} // namespace
