// The roaming card's texts and how the provenance file is read for it.

#include "panes/device_mesh/roaming_card.hpp"

#include <kavo_test/temp_dir.hpp>
#include <kavo_test/widget_tree.hpp>

#include <gtest/gtest.h>

namespace settings::panes {
namespace {

using kavo_test::page_texts;
using kavo_test::shows;
using settings_store::roaming_provenance::SettingProvenance;
using settings_store::roaming_provenance::WifiProvenance;

// With no differing source the text says "From"; with one or more it says "Resolved to" and lists
// them. Three names are written out and the rest are counted.
TEST(RoamingCard, SummariesNameTheWinnerAndAtMostThreeDifferingSources) {
  const ProvenanceSource laptop{"Laptop", 7};
  const std::vector<ProvenanceSource> five = {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"E", 5}};
  // The ranges take the first one, three and four of the five sources. Three is the last length
  // without a count; four gives "and 1 more", and five gives 5 - 3 = "2 more".
  const struct {
    std::vector<ProvenanceSource> differing;
    std::string summary;
  } cases[] = {
      {{}, "From Laptop · revision 7"},
      {{five.begin(), five.begin() + 1}, "Resolved to Laptop · revision 7; differs from A"},
      {{five.begin(), five.begin() + 3}, "Resolved to Laptop · revision 7; differs from A, B, C"},
      {{five.begin(), five.begin() + 4}, "Resolved to Laptop · revision 7; differs from A, B, C and 1 more"},
      {five, "Resolved to Laptop · revision 7; differs from A, B, C and 2 more"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(provenance_summary(laptop, c.differing), c.summary);
  }
}

TEST(RoamingCard, ShowsEachEntryOrWhyThereIsNone) {
  const std::string footer = "Settings conflicts use the newest certified revision, then the device identity as a "
                             "stable tie-break. Wi-Fi rows contain only profile metadata; passwords and sealed "
                             "envelopes never enter Settings.";
  // No record and an empty record are different states. Without a record the card says that no
  // decision has been published, while the empty record below says that nothing is roaming.
  auto none = page_texts(*roaming_card(std::nullopt, std::nullopt));
  EXPECT_TRUE(shows(none, "No roaming settings decision has been published on this device yet."));
  // The footer stands last, and it is there even when the card has no entries.
  EXPECT_EQ(none.back(), footer);
  EXPECT_TRUE(shows(page_texts(*roaming_card(RoamingProvenance{}, std::nullopt)),
                    "No personal settings or saved Wi-Fi profiles are roaming."));

  // A setting holds its name, the winning source and the differing ones. A Wi-Fi entry has its
  // security type between the name and the winner.
  const RoamingProvenance record{{SettingProvenance{"Text size", {"Laptop", 7}, {}}},
                                 {WifiProvenance{"Home", "WPA3", {"Phone", 2}, {{"Laptop", 1}}}}};
  const auto texts = page_texts(*roaming_card(record, std::nullopt));
  EXPECT_TRUE(shows(texts, "Text size"));
  // The setting has no differing source, so it gets the short form.
  EXPECT_TRUE(shows(texts, "From Laptop · revision 7"));
  EXPECT_TRUE(shows(texts, "Wi-Fi · Home"));
  // The Wi-Fi row puts its security type in front of the same summary the settings use: Phone won
  // with revision 2, and Laptop is named without its revision.
  EXPECT_TRUE(shows(texts, "Sealed WPA3 profile. Resolved to Phone · revision 2; differs from Laptop"));
}

TEST(RoamingCard, AnUnreadableFileShowsItsErrorAndAMissingOneNothing) {
  kavo_test::TempDir dir;
  const auto file = dir / "roaming-provenance.json";
  const auto missing = load_roaming_provenance(file);
  // A file that does not exist is no error: the record, the error and the modification time all
  // stay empty.
  EXPECT_FALSE(missing.provenance || missing.provenance_error || missing.provenance_modified);

  // Seventy arrays inside one another are well-formed JSON, so it is the depth that is refused
  // here and not the syntax.
  kavo_test::write_file(file, std::string(70, '[') + std::string(70, ']'));
  const auto unreadable = load_roaming_provenance(file);
  EXPECT_FALSE(unreadable.provenance);
  ASSERT_TRUE(unreadable.provenance_error);
  // The message is built from a fixed sentence, the file's path and the reason, so a person can
  // tell which file is meant.
  EXPECT_EQ(*unreadable.provenance_error,
            "Roaming provenance is unavailable; no conflict decision is shown: " + file.string() +
                ": the record nests too deeply");
  // The modification time is kept even though the content was refused, which sets this case apart
  // from a missing file.
  EXPECT_TRUE(unreadable.provenance_modified);
  // The loaded error is handed to the card as it is and shows there word for word.
  EXPECT_TRUE(shows(page_texts(*roaming_card(unreadable.provenance, unreadable.provenance_error)),
                    *unreadable.provenance_error));
}

} // namespace
} // namespace settings::panes
