#pragma once

#include "file_dialogs.h"

namespace plugins {

// One file, optionally limited to a list of extensions (the avatar image).
class FileSelectorPlugin : public FileDialogPlugin {
    Q_OBJECT
public:
    FileSelectorPlugin(engine::BinaryMessenger *messenger, QWidget *view, QObject *parent = nullptr);
    void handleCall(const engine::MethodCall &call, engine::ReplyFn reply);
};

} // namespace plugins
