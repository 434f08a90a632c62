#pragma once
// The card "Accelerator support": the signed accelerator stack matched to
// this device, what its setup is doing, and the button that asks for it.

#include "local_models/local_model_snapshot.hpp"
#include "rows/setting_rows.hpp"

namespace settings::panes {

WidgetBox accelerator_card(const AcceleratorSetup& setup);

} // namespace settings::panes
