#pragma once

// Creates the application object, its delegate and the main window, and runs
// the event loop until the last window closes.
int ApplicationMain(int argc, char *argv[]);
