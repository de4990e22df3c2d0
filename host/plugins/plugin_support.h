#pragma once
// Small helpers the plug-ins share.

#include "engine/messenger.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

class QWidget;

namespace plugins {

// Routes a channel's calls to obj->handleCall(call, reply). Calls that arrive
// after the plug-in is gone answer "not implemented", as if it never existed.
template<typename T>
void bindChannel(engine::BinaryMessenger *messenger, const QString &channel, T *obj)
{
    if (!messenger)
        return;
    QPointer<T> self(obj);
    messenger->setMethodHandler(channel, [self](const engine::MethodCall &call, engine::ReplyFn reply) {
        if (!self) {
            reply(engine::MethodResult::notImplementedResult());
            return;
        }
        self->handleCall(call, std::move(reply));
    });
}

inline QVariantMap argumentsOf(const engine::MethodCall &call) { return call.arguments.toMap(); }

// Plug-ins live as long as the view they were registered for; without one
// (tests) as long as the application object.
QObject *pluginParent(QWidget *view);

// The window the registrar's view sits in, or none.
QWidget *windowOf(QWidget *view);

// Shows, raises and focuses the window; false without one.
bool bringToFront(QWidget *window);

} // namespace plugins
