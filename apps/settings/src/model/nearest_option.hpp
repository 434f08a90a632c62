#pragma once
// The row of a table nearest to a target, for showing a stored value that
// lies between the rows a control offers.

namespace settings {

// `distance(row)` is the row's distance to the target. A later row replaces
// the current one only when it is strictly nearer, so a tie keeps the earlier
// row, and a distance that compares false (NaN) never replaces the first.
template <class Rows, class Distance> const auto& nearest_option(const Rows& rows, Distance distance) {
  const auto* best = &*rows.begin();
  auto best_distance = distance(*best);
  for (const auto& row : rows) {
    auto row_distance = distance(row);
    if (row_distance < best_distance) {
      best = &row;
      best_distance = row_distance;
    }
  }
  return *best;
}

} // namespace settings
