#pragma once
// The root view with fake plug-ins and backend; the start, main and staff
// ticket screens are stand-ins whose object names tell them apart.

#include "support/core_fixture.h"
#include "support/test_helpers.h"

#include "my_app.h"
#include "screens/destinations.h"
#include "tavrel.h"
#include "ui/clock.h"
#include "ui/navigator.h"

#include <QWidget>

#include "ui/overlays.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace push {

inline QWidget *named(const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    return w;
}

struct Fixture {
    testing::CoreFixture core;
    QStringList opened; // ticket ids the staff view was created for
    // The real main screen instead of a named stand-in.
    bool realMain = false;
    // Replaces the stand-in staff ticket view when set.
    std::function<QWidget *(const QString &)> ticketScreen;

    Fixture()
    {
        ui::clock::setScale(0.01);
        setScreenFactoryForTests([this](Destination d, const QString &id) -> QWidget * {
            switch (d) {
            case Destination::start: return named(QStringLiteral("startScreen"));
            case Destination::main: return realMain ? nullptr : named(QStringLiteral("mainScreen"));
            case Destination::adminTicketDetail:
                if (ticketScreen)
                    return ticketScreen(id);
                opened << id;
                return named(QStringLiteral("adminTicket:") + id);
            default: return nullptr;
            }
        });
    }
    ~Fixture()
    {
        delete MyApp::instance();
        ui::Navigator::instance().resetForTests();
        setScreenFactoryForTests({});
        QApplication::processEvents();
    }

    fakes::FakeMessaging &messaging() { return *core.plugins.messaging; }
    fakes::FakeDeepLinks &links() { return *core.plugins.deepLinks; }
    Tavrel &tavrel() { return *core.tavrel; }

    // Runs the root view and waits until push and deep-link set-up are done:
    // the link listener is attached, and so is the foreground listener. Without
    // a token the set-up ends once it has asked for one; a launching message
    // holds the foreground listener back until the start screen has navigated.
    [[nodiscard]] bool start()
    {
        const QVariant token = messaging().token;
        const bool hasToken = token.typeId() == QMetaType::QString && !token.toString().isEmpty();
        const bool launching = messaging().initialMessage.typeId() == QMetaType::QVariantMap;
        // The set-up waits for the device token under a time-out (5 s, scaled
        // like every delay): at test speed a busy machine outruns it and the
        // set-up ends without a token. Set up at the product's own pace.
        const double scale = ui::clock::scale();
        ui::clock::setScale(1.0);
        MyApp::run();
        const bool ok = QTest::qWaitFor(
            [&] {
                if (!links().hasListener())
                    return false;
                if (!hasToken)
                    return messaging().calls.contains(QStringLiteral("getToken"));
                if (launching)
                    return messaging().calls.contains(QStringLiteral("getInitialMessage"));
                return messaging().hasForegroundListener();
            },
            testing::kWaitMs);
        ui::clock::setScale(scale);
        return ok;
    }

    static QString current()
    {
        QWidget *w = ui::Navigator::instance().current();
        return w ? w->objectName() : QString();
    }
};

inline QString labelText(QWidget *root, const char *name)
{
    auto *l = root->findChild<QLabel *>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<none>");
}

// What the open overlays show, one line each:
// "alert:<title>|<text>" or "dialog:<title>|<text>|<code>".
inline QStringList shown()
{
    QStringList lines;
    for (const ui::Dialog &d : ui::openDialogs()) {
        QWidget *layer = d->widget();
        if (!layer)
            continue;
        if (layer->findChild<QWidget *>(QStringLiteral("pushDialog")))
            lines << QStringLiteral("dialog:%1|%2|%3")
                         .arg(labelText(layer, "pushDialogTitle"), labelText(layer, "pushDialogText"),
                              labelText(layer, "pushDialogCode"));
        else if (layer->findChild<QWidget *>(QStringLiteral("alert")))
            lines << QStringLiteral("alert:%1|%2").arg(labelText(layer, "alertTitle"), labelText(layer, "alertText"));
        else
            lines << QStringLiteral("other");
    }
    return lines;
}

inline QVariantMap codeMessage()
{
    return fakes::FakeMessaging::message({{QStringLiteral("code"), QStringLiteral("123456")}},
                                         QStringLiteral("Anmeldecode"));
}

inline QVariantMap ticketMessage(const QString &id)
{
    return fakes::FakeMessaging::message({{QStringLiteral("type"), QStringLiteral("new_ticket")},
                                          {QStringLiteral("ticket_id"), id}},
                                         QStringLiteral("Neues Ticket"), QStringLiteral("Ticket eingegangen"));
}

inline const QString kCodeDialog = QStringLiteral("dialog:Anmeldecode|Dein 2FA Code lautet: |123456");

} // namespace push
