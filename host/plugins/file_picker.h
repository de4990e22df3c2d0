#pragma once

#include "file_dialogs.h"

namespace plugins {

// Any file type; several files when asked for.
class FilePickerPlugin : public FileDialogPlugin {
    Q_OBJECT
public:
    FilePickerPlugin(engine::BinaryMessenger *messenger, QWidget *view, QObject *parent = nullptr);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply);
};

} // namespace plugins
