#include "cells/settings_cells.hpp"

#include <gtest/gtest.h>

namespace settings {
namespace {

using Tag = DeviceLocalRequest::Tag;

TEST(DeviceLocalRequest, TagBytesFollowTheReceivingPane) {
  EXPECT_EQ(static_cast<std::uint8_t>(DeviceLocalRequest::none().tag()), 0xff);
  EXPECT_EQ(static_cast<std::uint8_t>(DeviceLocalRequest::tag_of<UpdateOperation>()), 0);
  EXPECT_EQ(static_cast<std::uint8_t>(DeviceLocalRequest::tag_of<PowerOperation>()), 1);
  EXPECT_EQ(static_cast<std::uint8_t>(DeviceLocalRequest::tag_of<NetworkOperation>()), 2);
  EXPECT_EQ(static_cast<std::uint8_t>(DeviceLocalRequest::tag_of<BluetoothOperation>()), 3);
  EXPECT_EQ(static_cast<std::uint8_t>(DeviceLocalRequest::tag_of<AudioOperation>()), 4);
  EXPECT_EQ(static_cast<std::uint8_t>(DeviceLocalRequest::tag_of<DisplayOperation>()), 5);
  EXPECT_EQ(static_cast<std::uint8_t>(DeviceLocalRequest::tag_of<StorageOperation>()), 6);
  EXPECT_EQ(static_cast<std::uint8_t>(DeviceLocalRequest::tag_of<PrinterOperation>()), 7);
  EXPECT_EQ(static_cast<std::uint8_t>(DeviceLocalRequest::tag_of<UserOperation>()), 8);
  EXPECT_EQ(static_cast<std::uint8_t>(DeviceLocalRequest::tag_of<AgentModelOperation>()), 9);

  auto request = DeviceLocalRequest::of(NetworkOperation{network_operation::SetWifiEnabled{true}});
  EXPECT_EQ(static_cast<std::uint8_t>(request.tag()), 2);
}

TEST(DeviceLocalRequest, APaneTakesOnlyItsOwnRequest) {
  DeviceLocalRequestCell cell(DeviceLocalRequest::none());
  EXPECT_FALSE(take_device_local_request<NetworkOperation>(cell));

  auto wifi = NetworkOperation{network_operation::SetWifiEnabled{true}};
  cell.publish(DeviceLocalRequest::of(wifi, 7));
  EXPECT_FALSE(take_device_local_request<StorageOperation>(cell));
  EXPECT_EQ(cell.snapshot().tag(), DeviceLocalRequest::tag_of<NetworkOperation>())
      << "another pane's request stays in the cell";

  auto taken = take_device_local_request<NetworkOperation>(cell);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->operation, wifi);
  EXPECT_EQ(taken->record, 7U) << "with the record it answers";
  EXPECT_EQ(cell.snapshot().tag(), Tag::none);
  EXPECT_FALSE(take_device_local_request<NetworkOperation>(cell)) << "a request is taken once";
}

} // namespace
} // namespace settings
