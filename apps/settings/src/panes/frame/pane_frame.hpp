#pragma once
// The frame of a device pane. The pane keeps its controls' values in a
// control-state document under dotted keys, asks for its page to be built
// again when what it shows changed, starts its workers through the frame's
// starter, and does its work in `sync`. The application core hands it the
// device-local request cell and the operation status cell: a request for the
// pane is written into the document as the edit its own control would make,
// so a click and an agent's request take one road; gated handlers act only
// while the status runs with exactly their operation's canonical text, and
// outcomes are published only for that text.

#include "actions/pending_edits.hpp"
#include "cells/settings_cells.hpp"
#include "workers/held_operations.hpp"
#include "workers/worker_starter.hpp"

#include <file_writer/file_writer.hpp>

#include <kavo_ui/state_document.hpp>
#include <widget/widget.hpp>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings::panes {

// The outcome of an operation: success with its message, or failure with its
// message.
using OperationResult = std::expected<std::string, std::string>;

// True only when the key holds the boolean true; a missing key, any other
// value or a read error is false. Buttons are read with it.
bool state_doc_bool(const kavo_ui::StateDocument& document, kavo_ui::ObjId object, std::string_view key);

class PaneFrame : public kavo_ui::Widget {
public:
  // Builds the content anew from `view` when what it shows changed, and
  // wraps its node in the pane's own.
  kavo_ui::NodeId
  build_layout(kavo_ui::LayoutTree& tree, kavo_ui::LayoutContext& context, kavo_ui::WidgetRegistry& registry) override;
  void apply_layout(const kavo_ui::LayoutTree& tree, kavo_ui::NodeId node, double origin_x, double origin_y) override;
  void draw(kavo_ui::Scene& scene,
            kavo_ui::Affine transform,
            kavo_ui::TextRenderer& text,
            const kavo_ui::Theme& theme,
            const kavo_ui::PaintContext& paint) override;
  // Passes the event to the page; then Escape, or a click on the page
  // anywhere but on the choices of the confirmation it shows, closes that
  // confirmation (see confirmation_choices).
  void handle_event(const kavo_ui::Event& event, kavo_ui::EventContext& context) override;
  kavo_ui::Rect get_rect() const override { return rect; }
  // The pane's own flag, cleared, or the content's.
  bool take_structure_dirty() override;
  // A change not yet built wants a layout as much as stale content does.
  bool is_layout_dirty() const override;

  // The gate: true for a pane without the program's records; otherwise
  // only while the request the pane took last has exactly this canonical
  // text and is still to be carried out.
  bool is_current_operation(std::string_view operation_text) const;
  // Ends the request the pane took last when the gate is open for this
  // text; otherwise drops the outcome, so a person's own edit answers
  // nobody. A success whose values rest on writes still to land is the
  // answer once they landed, and fails when one of them fails.
  void finish_operation(std::string_view operation_text, OperationResult outcome) const;
  // The same for a request the pane keeps by its record (one it took
  // earlier and carries out later).
  void finish_request(OperationId record, OperationResult outcome) const;
  // The record a hand-over answers: the request the pane took last when
  // the gate is open for this text, else none (a person's own change).
  OperationId answering(std::string_view operation_text) const;
  // The request the pane took last waits only for the person to confirm it.
  void await_confirmation(std::string_view operation_text) const;
  // The record of the request the pane took last; none before.
  OperationId taken_request() const { return taken_record; }
  // The text of the one request a page still has to carry out, this pane's
  // or another's; none when there is none or the pane has no records.
  std::optional<std::string> running_operation_text() const;

  // What the page shows changed: the next layout builds it anew from `view`.
  // Every handler whose outcome the page shows calls it; nothing else
  // builds the page again, so a field keeps its focus and an open list stays
  // open.
  void request_rebuild() { structure_dirty = true; }
  // A control recorded an edit that the next frame's sync takes; the page
  // itself stays until that changes what it shows.
  void request_follow_up() { follow_up_wanted = true; }

  // The writes still to land whose content the pane read as it was built
  // (file_writer::ReadRecorder around its construction): its fields rest on
  // them until they have landed, and a failure among them puts the stored
  // values back.
  void built_on(const file_writer::Writes& writes);

  // Hands the pane's workers, running and later ones, to the window's group,
  // which waits for them after the pane has gone.
  void keep_workers_in(std::shared_ptr<WorkerGroup> group) { workers.move_to(std::move(group)); }
  // Hands every line of a save that failed to the window as the page shows
  // it: wherever the line stands, the window tells the person where they
  // look when its place is out of view.
  void show_failures_through(ShownFailureCell cell) { shown_failures = std::move(cell); }

  // The frame's test seam. The starter of the pane's workers: tests hand in
  // one whose threads never start, or one that wakes their own loop. The
  // pane's workers stay in its group.
  void use_workers(WorkerStarter starter) {
    starter.move_to(workers.group());
    workers = std::move(starter);
  }
  // The pane's own document, as its controls and requests write it.
  kavo_ui::StateDocument& own_document() { return state; }
  const kavo_ui::StateDocument& own_document() const { return state; }
  // The status line the page shows, for panes that show one.
  const std::optional<std::string>& shown_status() const { return status_line; }
  // The line the page shows under its header, for a pane whose line speaks
  // of the whole page; none for the others.
  virtual std::optional<std::string> page_line() const { return std::nullopt; }
  // A page built now from the pane's fields, as the next build would be.
  std::unique_ptr<kavo_ui::Widget> fresh_page() const { return view(); }

protected:
  PaneFrame() = default;

  // The builder steps' work: the given cell and records replace the
  // placeholders.
  void attach_requests(DeviceLocalRequestCell cell);
  void attach_status(std::shared_ptr<HeldOperations> records);

  // The document `sync` works on: the pane's own once requests are attached,
  // else the one the frame passes.
  kavo_ui::StateDocument& working_document(kavo_ui::StateDocument& passed);

  // The request for Op's pane, taken out of the cell; a request for another
  // pane stays there, and one whose take was refused waits for the next sync.
  // Its record is the one the pane answers from then on.
  template <class Op> std::optional<Op> take_request_of() {
    auto taken = take_device_local_request<Op>(request_cell);
    if (!taken) {
      return std::nullopt;
    }
    taken_record = taken->record;
    return std::move(taken->operation);
  }

  // A value the pane took could not be saved: the pane's records are read
  // from the stores again (`values_as_stored`), each control in `stored` and
  // in those values shows its stored value again, the status line says why
  // and the page is built again, and an agent's set-setting that brought the
  // value is answered failed with that line.
  void
  report_save_failure(kavo_ui::StateDocument& document, std::string_view error, const std::vector<StoredValue>& stored);
  // A save was queued as `write`: the line of an earlier failure goes, and
  // the write is awaited. When it fails, the page reports it as above, with
  // the values `values_as_stored` gives; set-settings and operations that
  // rest on it fail with it.
  void report_saved(kavo_ui::StateDocument& document, const file_writer::Write& write);
  // The writes the pane's fields rest on: its saves that have not landed,
  // the writes still to land of the files it read as it was built, and a
  // failed one of them until the frame has put the stored values back. Every
  // save passes them as its basis, so a value whose write failed is never
  // stored by a later one.
  file_writer::Writes saves_basis() const;
  // The writes of saves that have ended: a failure is reported with the
  // controls' values as stored (a failed write the pane was built from puts
  // them back without a line: the change was not the person's here), and
  // the writes still awaited are published for the road, and a failure of
  // the pane's own is left for it too (the road may not have read the
  // write's number yet). Every sync of the content does it.
  void settle_saves(kavo_ui::StateDocument& document);
  // A save failed, at once or after the pane took its value: the pane reads
  // every record it keeps beside the document (its fields, labels, values
  // last applied or seen) from the stores again and gives each control's
  // stored value. The frame calls it on every failure, so no record still
  // holds the refused value. A pane that saves nothing gives none.
  virtual std::vector<StoredValue> values_as_stored() { return {}; }
  // The line of a save of the pane's that failed after it was queued; the
  // status line unless the pane shows it by the controls it speaks of.
  virtual void show_save_failure(const std::string& line) { status_line = line; }

  // Passes `sync` on to the content.
  void sync_content(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context);
  // Builds the page now when it is missing or a change waits, so its new
  // controls read `document` before they are first drawn.
  void build_changed_content(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context);
  // Both of the above for a page whose controls record edits in `document`:
  // an edit made during the content's sync is taken by a follow-up frame
  // without waiting for the next input or tick.
  void sync_content_and_follow_edits(kavo_ui::StateDocument& document, kavo_ui::SyncContext& context);

  // The confirmation a two-step button opened, while the page shows one: the
  // ids of its choices (the buttons that confirm, its Cancel, a choice it
  // asks for); none while none shows. Escape, or a click on the page
  // anywhere but on them, closes it through close_confirmation, as its
  // Cancel does; a click on another control still does that control's deed.
  virtual std::vector<std::string> confirmation_choices() const { return {}; }
  virtual void close_confirmation() {}

  // Places the pane where the layout tree has no layout for it.
  void place_at(kavo_ui::Rect placed) { rect = placed; }

  // The page as last built; none before the first build.
  const kavo_ui::Widget* page() const { return content.get(); }

  // The whole page, built from the pane's fields.
  virtual std::unique_ptr<kavo_ui::Widget> view() const = 0;

  std::vector<kavo_ui::Widget*> child_list() const override;

  // The pane's own document, once requests are attached.
  kavo_ui::StateDocument state;
  DeviceLocalRequestCell request_cell{DeviceLocalRequest::none()};
  // The program's records, where the pane hands over and answers its
  // requests; a pane outside a window keeps its own.
  std::shared_ptr<HeldOperations> operations = std::make_shared<HeldOperations>();
  bool requests_attached = false;
  bool status_attached = false;
  OperationId taken_record = no_operation;
  // The pane has not yet written its controls' first values.
  bool seed_pending = true;
  WorkerStarter workers;
  // The line of the last outcome, for panes that show one.
  std::optional<std::string> status_line;
  // When the layout tree cannot make the pane's node, the page's node stands
  // in for it instead of ending the program.
  bool pane_node_optional = false;

private:
  // Closes the confirmation shown on Escape or a click elsewhere; `list_held`:
  // an open list of the page held the pointer as the event came, so a press
  // is that list's.
  void take_way_out(const kavo_ui::Event& event, kavo_ui::EventContext& context, bool list_held);
  // A press that comes while a control of the page holds the pointer (an
  // open list) is that control's.
  bool page_holds_pointer(const kavo_ui::Event& event) const;

  // A new page from `view`, when it is missing or a change waits; the
  // change is then built, and reported once more at the next take.
  std::unique_ptr<kavo_ui::Widget> take_fresh_content();

  // The writes the pane's fields rest on, until they have ended: its own
  // saves, and those still to land when it was built, whose content it read.
  struct AwaitedWrite {
    file_writer::Write write;
    bool own = false;
  };
  std::vector<AwaitedWrite> awaited_writes;
  void publish_awaited_writes(kavo_ui::StateDocument& document) const;
  // Puts the stored values back after a failed save.
  void put_back_as_stored(kavo_ui::StateDocument& document);

  std::unique_ptr<kavo_ui::Widget> content;
  kavo_ui::Rect rect;
  // Content node of the last layout.
  kavo_ui::NodeId content_node{};
  // A change was marked that the page does not show yet.
  bool structure_dirty = false;
  bool follow_up_wanted = false;
  // The last press reached the page off the confirmation's choices: its
  // release closes the confirmation.
  bool way_out_pressed = false;
  // A change was reported since the content was last built.
  bool content_stale = false;
  // A change that a build already shows and that is not yet reported.
  bool structure_built = false;
  // Where the lines of failed saves go; the window reads it.
  ShownFailureCell shown_failures{std::nullopt};
};

} // namespace settings::panes
