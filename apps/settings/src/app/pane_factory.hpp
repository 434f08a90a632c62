#pragma once
// The pane factory: builds the current section's pane anew on every rebuild
// and hands it the shared cells it receives.
//
// Each pane offers one function of one shape, `make_<name>_pane(cells)`, in
// panes/<name>/make_<name>_pane.hpp; its class stays inside its folder. A
// section without one gets placeholder_pane: an empty body under the page
// header, which takes no requests.

#include "cells/pane_cells.hpp"
#include "section_list/settings_section.hpp"

#include <widget/widget.hpp>

#include <functional>
#include <memory>

namespace settings {

std::unique_ptr<kavo_ui::Widget> build_pane(SettingsSection section, const PaneCells& cells);

// What SettingsApp builds a section's pane with: build_pane, unless a test
// hands it a factory of its own.
using PaneFactory = std::function<std::unique_ptr<kavo_ui::Widget>(SettingsSection, const PaneCells&)>;

// A factory that builds `section`'s pane with `pane` and every other section's
// with `others`; tests put their own pane into one section's entry with it.
PaneFactory replacing_pane(SettingsSection section, PaneFactory pane, PaneFactory others = build_pane);

// The body of a section whose pane is not built yet.
std::unique_ptr<kavo_ui::Widget> placeholder_pane(SettingsSection section);

} // namespace settings
