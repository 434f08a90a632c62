// The frame's settlement of a pane's saves, on a pane that keeps one value in
// a file of its own and a label beside its document: a write that has failed
// before anyone looked is still the change's failure, for the road and for
// the operation; a failed write stays the basis of later saves until the
// stored value is back; after any failure the pane's records are the stored
// ones.

#include "actions/state_values.hpp"
#include "panes/frame/pane_frame.hpp"
#include "panes/frame/save_failure.hpp"

#include <file_writer/file_writer.hpp>
#include <kavo_test/slow_disk.hpp>
#include <kavo_test/temp_dir.hpp>
#include <kavo_ui/setting_failure.hpp>
#include <kavo_ui/widgets/text.hpp>
#include <stored_file/stored_file.hpp>

#include <gtest/gtest.h>

#include <expected>
#include <fstream>
#include <string>
#include <utility>

namespace settings::panes {
namespace {

constexpr std::string_view value_key = "record.value";

class RecordPane final : public PaneFrame {
public:
  explicit RecordPane(std::filesystem::path file) : file(std::move(file)) { read_stores(); }

  RecordPane&& with_status(std::shared_ptr<HeldOperations> records) && {
    attach_status(std::move(records));
    return std::move(*this);
  }

  // Takes the value as a pane takes an edit and saves it through `write`.
  template <class Write> void take(kavo_ui::StateDocument& document, const std::string& wanted, Write write) {
    value = wanted;
    label = "taken " + wanted;
    auto queued = write(saves_basis());
    if (!queued) {
      report_save_failure(document, queued.error(), {});
      return;
    }
    report_saved(document, *queued);
  }

  void sync(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context) override {
    sync_content(document, context);
  }
  std::string_view type_name() const override { return "RecordPane"; }
  file_writer::Writes basis() const { return saves_basis(); }

  std::string value;
  // A record beside the document, as a pane's labels or values last seen.
  std::string label;

private:
  std::vector<StoredValue> values_as_stored() override {
    read_stores();
    return {{std::string(value_key), value, PendingEdit::choice}};
  }
  void read_stores() {
    value = file_writer::read(file).value_or("");
    label = "seen " + value;
  }
  std::unique_ptr<kavo_ui::Widget> view() const override { return std::make_unique<kavo_ui::Text>(value); }

  std::filesystem::path file;
};

class SaveSettlement : public ::testing::Test {
protected:
  void SetUp() override { std::ofstream(file) << "A"; }

  // A write that has ended in failure by the time it is handed back, as one
  // the writer's thread failed before the window's thread looked.
  std::expected<file_writer::Write, std::string> failed_at_once(const file_writer::Writes& basis) {
    return file_writer::submit(
        file,
        "B",
        [](const std::filesystem::path&, std::string_view) { return atomic_file::Result(std::unexpected(reason)); },
        basis);
  }
  std::expected<file_writer::Write, std::string> written(const std::string& text, const file_writer::Writes& basis) {
    return file_writer::write(file, text, basis);
  }
  void sync(RecordPane& pane) {
    kavo_ui::SyncContext context;
    pane.sync(document, context);
  }
  std::string on_disk() const { return stored_file::read(file).value_or("<unreadable>"); }

  static constexpr std::string_view reason = "the disk is full";
  const std::string line = std::string(setting_not_saved_prefix) + std::string(reason);
  kavo_test::TempDir dir;
  std::filesystem::path file = dir.path() / "record";
  kavo_ui::StateDocument document;
};

TEST_F(SaveSettlement, AWriteThatFailedBeforeTheSettlementIsLeftForTheRoadAndTheRecordsAreTheStoredOnes) {
  RecordPane pane(file);
  pane.take(document, "B", [&](const auto& basis) { return failed_at_once(basis); });
  sync(pane);
  EXPECT_EQ(kavo_ui::take_setting_failure(document), line) << "the road answers the change failed";
  EXPECT_EQ(pane.shown_status(), line) << "and the page says why";
  EXPECT_EQ(pane.value, "A");
  EXPECT_EQ(pane.label, "seen A") << "the record beside the document is the stored one";
  EXPECT_EQ(state_text_at(document, value_key), "A");
  EXPECT_TRUE(pane.basis().empty()) << "the stored value is back: later saves rest on nothing";
  EXPECT_EQ(on_disk(), "A");
}

TEST_F(SaveSettlement, AnOperationWhoseWriteHasAlreadyFailedIsAnsweredFailed) {
  auto records = std::make_shared<HeldOperations>();
  const OperationId id = records->accept("record:B", "record");
  auto pane = RecordPane(file).with_status(records);
  pane.take(document, "B", [&](const auto& basis) { return failed_at_once(basis); });
  pane.finish_request(id, std::string("record changed"));
  const OperationStatus answered = records->status_of(id);
  ASSERT_EQ(answered.tag(), OperationStatus::Tag::failed) << "the writes it rests on failed";
  EXPECT_TRUE(answered.message()->starts_with(setting_not_saved_prefix)) << *answered.message();
}

TEST_F(SaveSettlement, AFailedWriteIsTheBasisOfLaterSavesUntilTheStoredValueIsBack) {
  RecordPane pane(file);
  {
    kavo_test::SlowDisk disk;
    disk.fail_with(std::string(reason));
    pane.take(document, "B", [&](const auto& basis) { return written("B", basis); });
    ASSERT_TRUE(disk.reached(1));
    // The failure lands before the pane's next edit.
    disk.open();
    ASSERT_TRUE(file_writer::wait_idle(kavo_test::SlowDisk::patience));
  }
  ASSERT_EQ(pane.basis().size(), 1U) << "the failed write counts until it is settled";
  pane.take(document, "C", [&](const auto& basis) { return written("B and C", basis); });
  EXPECT_EQ(on_disk(), "A") << "the refused value is not stored with the next change";
  EXPECT_EQ(kavo_ui::take_setting_failure(document),
            std::string(setting_not_saved_prefix) + "could not write " + file.string() + ": " + std::string(reason))
      << "the next change fails with it";
  EXPECT_EQ(pane.label, "seen A");

  sync(pane);
  EXPECT_TRUE(pane.basis().empty());
  pane.take(document, "C", [&](const auto& basis) { return written("C", basis); });
  sync(pane);
  EXPECT_EQ(on_disk(), "C") << "once the stored value is back, a change lands";
  EXPECT_EQ(pane.shown_status(), std::nullopt);
}

} // namespace
} // namespace settings::panes
