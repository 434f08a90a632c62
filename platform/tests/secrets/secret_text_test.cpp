/*
 * Checks that wiping a SecretText, moving from it, or taking a string into it leaves zero bytes
 * where the secret was.
 */
#include <secrets/secret_text.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

// Reads storage() rather than view(), because an emptied text has nothing left to view while its
// buffer could still hold old characters.
bool all_zero(const secrets::SecretText& secret) {
  auto storage = secret.storage();
  return std::all_of(storage.begin(), storage.end(), [](char c) { return c == '\0'; });
}

} // namespace

TEST(SecretText, LeavesOnlyZeroBytesBehind) {
  // A short text lives in the string's own storage, a long one on the heap.
  for (std::string_view value : {"hunter2", "a passphrase much longer than any small-string storage"}) {
    secrets::SecretText wiped(value);
    wiped.wipe();
    EXPECT_TRUE(wiped.empty()) << value;
    EXPECT_TRUE(all_zero(wiped)) << value;

    secrets::SecretText moved_from(value);
    secrets::SecretText moved_to(std::move(moved_from));
    EXPECT_EQ(moved_to.view(), value);
    EXPECT_TRUE(all_zero(moved_from)) << value;

    secrets::SecretText assigned;
    secrets::SecretText source(value);
    assigned = std::move(source);
    EXPECT_EQ(assigned.view(), value);
    EXPECT_TRUE(all_zero(source)) << value;
  }
}

TEST(SecretText, TakingAStringWipesIt) {
  std::string typed = "lanterns-at-dusk";
  auto taken = secrets::SecretText::take(std::move(typed));
  EXPECT_EQ(taken.view(), "lanterns-at-dusk");
  // Runs to capacity() rather than size(), so that characters left beyond the string's current end
  // are seen too.
  EXPECT_TRUE(std::all_of(typed.data(), typed.data() + typed.capacity(), [](char c) { return c == '\0'; }));
}
