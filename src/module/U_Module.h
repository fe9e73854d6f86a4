// The module's lifecycle behind its three exported entry points.
#pragma once

namespace module {

// Load-time start-up: the global dialogs, the data module, the date format.
void startUp();
// Adopts the host's connection and its session parameters.
void dbSync(void* handle);
// Opens a new trial balance screen, modally (after the clock check) or not.
void openTrialBalance(bool modal);
// Frees the global objects in the order of their creation.
void libExit();

}  // namespace module
