// The Users pane's request gate and outcomes through the application's
// cells: what already holds, the signed-in user, a stale request, a scripted
// failure, and a person's press.

#include "users_fixture.hpp"

namespace settings::panes::users_test {
namespace {

namespace op = user_operation;

// Gives the text under which the status cell carries an operation, so a test can publish or expect
// it and name the operation when a check fails.
std::string text_of(const UserOperation& operation) {
  return encode_user_operation(op::kind, operation);
}

TEST_F(UsersWindow, ARequestThatAlreadyHoldsSucceedsWithoutACall) {
  open();
  // Each request asks for what the fixture already holds: alice is an administrator and logs in
  // automatically, bob does neither. The pane answers with success without reaching the backend.
  EXPECT_EQ(run(op::SetAdmin{"alice", true}), "succeeded: User account updated.");
  EXPECT_EQ(run(op::SetAutologin{"alice", true}), "succeeded: User account updated.");
  EXPECT_EQ(run(op::SetAdmin{"bob", false}), "succeeded: User account updated.");
  EXPECT_EQ(run(op::SetAutologin{"bob", false}), "succeeded: User account updated.");
  EXPECT_EQ(backend->calls, 0);
}

TEST_F(UsersWindow, TheSignedInUserAndUnlistedLoginsAreNoLongerAvailable) {
  open();
  // "me" is the signed-in user; "svc" and "root" are on the device but not among the page's
  // logins. All are refused before a backend call.
  const std::vector<UserOperation> refused = {
      op::Remove{"me", false}, op::SetAdmin{"me", true}, op::SetAutologin{"svc", true}, op::Remove{"root", true}};
  for (const auto& operation : refused) {
    EXPECT_EQ(run(operation), "failed: User account is no longer available.") << text_of(operation);
  }
  EXPECT_EQ(backend->calls, 0);
  // The device still holds all six users, the unlisted ones included.
  EXPECT_EQ(device()["users"]["users"].size(), 6U);
}

TEST_F(UsersWindow, AStaleRequestIsConsumedAndShownWhileTheStatusStaysRunning) {
  open();
  const std::string running = text_of(op::SetAdmin{"carol", true});
  status().publish(OperationStatus::running(running));
  // The request names bob while the running status names carol; that mismatch makes it stale.
  requests().publish(DeviceLocalRequest::of(UserOperation{op::SetAdmin{"bob", true}}, status().last));
  driver->run_frame();
  driver->pump();
  // The request cell is emptied, so a later frame cannot take it up again; the status belongs to
  // carol's operation and stays.
  EXPECT_EQ(requests().snapshot(), DeviceLocalRequest::none());
  EXPECT_EQ(status().snapshot(), OperationStatus::running(running));
  EXPECT_EQ(cards().front(), "Could not apply that change");
  EXPECT_TRUE(shows("Ignored a stale user-management command."));
  EXPECT_EQ(backend->calls, 0);
}

TEST_F(UsersWindow, AScriptedFailureEndsTheOperationAndAFollowingSuccessClearsIt) {
  // The fault is tied to one backend call, so the automatic login below still goes through.
  open({{"users.set_role", "Not authorized to change account roles."}});
  EXPECT_EQ(run(op::SetAdmin{"bob", true}), "failed: Not authorized to change account roles.");
  EXPECT_EQ(cards().front(), "Could not apply that change");
  EXPECT_TRUE(shows("Not authorized to change account roles."));

  EXPECT_EQ(run(op::SetAutologin{"bob", true}), "succeeded: User account updated.");
  EXPECT_EQ(cards().front(), "Login accounts") << "a success removes the error card";
  EXPECT_EQ(device()["users"]["automatic_login"], "bob");
  EXPECT_TRUE(shows("Disable automatic login"));
}

TEST_F(UsersWindow, APressChangesTheUserButPublishesNoOutcome) {
  open();
  const std::string running = text_of(op::SetAdmin{"bob", true});
  status().publish(OperationStatus::running(running));
  // The status names this very change, yet a press carries no request, so the pane leaves the
  // status running.
  press("settings.users.role.bob");
  EXPECT_EQ(status().snapshot(), OperationStatus::running(running));
  EXPECT_EQ(group_file(), "wheel:x:10:alice,bob\nsudo:x:27:\nusers:x:100:alice,bob,carol,me\n");
  EXPECT_EQ(backend->calls, 1);
}

} // namespace
} // namespace settings::panes::users_test
