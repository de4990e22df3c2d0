#include "main.h"

#include "platform/platform.h"

#include "engine/engine_view.h"

#include <QWidget>

void startApp(const engine::EngineContext &context)
{
    platform::setMessenger(context.messenger);
    platform::setEngineView(context.view);
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("appRoot"));
    static_cast<engine::EngineView *>(context.view)->setRootWidget(root);
}
