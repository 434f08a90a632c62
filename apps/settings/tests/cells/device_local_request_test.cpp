#include "cells/settings_cells.hpp"

#include <gtest/gtest.h>

namespace settings {
namespace {

using Tag = DeviceLocalRequest::Tag;

TEST(DeviceLocalRequest, TagBytesFollowTheReceivingPane) {
  EXPECT_EQ(static_cast<std::uint8_t>(DeviceLocalRequest::none().tag()), 0xff);
  EXPECT_EQ(DeviceLocalRequest::tag_of<UpdateOperation>(), Tag::updates);
  EXPECT_EQ(DeviceLocalRequest::tag_of<PowerOperation>(), Tag::power);
  EXPECT_EQ(DeviceLocalRequest::tag_of<NetworkOperation>(), Tag::network);
  EXPECT_EQ(DeviceLocalRequest::tag_of<BluetoothOperation>(), Tag::bluetooth);
  EXPECT_EQ(DeviceLocalRequest::tag_of<AudioOperation>(), Tag::sound);
  EXPECT_EQ(DeviceLocalRequest::tag_of<DisplayOperation>(), Tag::displays);
  EXPECT_EQ(DeviceLocalRequest::tag_of<StorageOperation>(), Tag::storage);
  EXPECT_EQ(DeviceLocalRequest::tag_of<PrinterOperation>(), Tag::printers);
  EXPECT_EQ(DeviceLocalRequest::tag_of<UserOperation>(), Tag::users);
  EXPECT_EQ(static_cast<std::uint8_t>(DeviceLocalRequest::tag_of<AgentModelOperation>()), 9);

  auto request = DeviceLocalRequest::of(NetworkOperation{network_operation::SetWifiEnabled{true}});
  EXPECT_EQ(static_cast<std::uint8_t>(request.tag()), 2);
}

TEST(DeviceLocalRequest, APaneTakesOnlyItsOwnRequest) {
  DeviceLocalRequestCell cell(DeviceLocalRequest::none());
  EXPECT_FALSE(take_device_local_request<NetworkOperation>(cell));

  auto wifi = NetworkOperation{network_operation::SetWifiEnabled{true}};
  cell.publish(DeviceLocalRequest::of(wifi));
  EXPECT_FALSE(take_device_local_request<StorageOperation>(cell));
  EXPECT_EQ(cell.snapshot().tag(), Tag::network) << "another pane's request stays in the cell";

  EXPECT_EQ(take_device_local_request<NetworkOperation>(cell), wifi);
  EXPECT_EQ(cell.snapshot().tag(), Tag::none);
  EXPECT_FALSE(take_device_local_request<NetworkOperation>(cell)) << "a request is taken once";
}

} // namespace
} // namespace settings
