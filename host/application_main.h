#pragma once

class MainWindow;
class SingleInstance;
namespace plugins {
class DeepLinkHub;
}

// Creates the application object, its delegate and the main window, and runs
// the event loop until the last window closes.
int ApplicationMain(int argc, char *argv[]);

// A later start (its link, or only the wish to be shown) goes to the window:
// one closed while App finishes comes back while it still can, and the link
// is then handled as in a running client; else the start waits for the end.
void takeLaterStarts(SingleInstance *instance, MainWindow *window, plugins::DeepLinkHub *hub);
