#include "cells/account_command.hpp"

#include <gtest/gtest.h>

namespace settings {
namespace {

TEST(AccountCommand, TagsFollowTheVariantOrder) {
  EXPECT_EQ(AccountCommand{account_command::Add{3}}.tag(), 0);
  EXPECT_EQ(AccountCommand{account_command::Edit{"a"}}.tag(), 1);
  EXPECT_EQ(AccountCommand{account_command::Reauthenticate{"a"}}.tag(), 2);
  EXPECT_EQ(AccountCommand{account_command::SubmitForm{}}.tag(), 3);
  EXPECT_EQ(AccountCommand{account_command::CancelForm{}}.tag(), 4);
  EXPECT_EQ(AccountCommand{account_command::SubmitReauthentication{}}.tag(), 5);
  EXPECT_EQ(AccountCommand{account_command::CancelReauthentication{}}.tag(), 6);
}

} // namespace
} // namespace settings
