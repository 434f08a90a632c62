// Kavo Settings: the runtime owns the process from here on; the program
// reads no argument and no environment variable of its own.

#include "app/launch_description.hpp"

int main() {
  kavo_ui::launch::run_or_exit(settings::settings_launch_description());
}
