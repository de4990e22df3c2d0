#include "ui/secret_clipboard.h"

#include "ui/clock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

namespace ui {

namespace {

struct CopiedSecret {
    QString text;
    QPointer<QMimeData> data; // the clipboard owns it and deletes it when replaced
    quint64 generation = 0;
    QPointer<QObject> timers; // context of the clearing timers; goes with the application
};

CopiedSecret &copied()
{
    static CopiedSecret state;
    return state;
}

QClipboard *clipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

bool clipboardHoldsCopiedSecret()
{
    CopiedSecret &s = copied();
    QClipboard *cb = s.text.isEmpty() ? nullptr : clipboard();
    const QMimeData *now = cb ? cb->mimeData() : nullptr;
    if (!now)
        return false;
    if (s.data && now == s.data.data())
        return true;
    // Platforms that hand back a copy of what we put there.
    return now->hasFormat(QLatin1String(kPasswordManagerHint)) && now->text() == s.text;
}

void clearCopiedSecret()
{
    CopiedSecret &s = copied();
    if (s.text.isEmpty())
        return;
    if (clipboardHoldsCopiedSecret())
        clipboard()->clear();
    s.text.clear();
    s.data = nullptr;
    ++s.generation;
}

void copySecret(const QString &secret)
{
    QClipboard *cb = clipboard();
    if (!cb)
        return;
    CopiedSecret &s = copied();
    if (!s.timers) {
        s.timers = new QObject(QCoreApplication::instance());
        // The quit path every way of ending the application takes.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, s.timers,
                         [] { clearCopiedSecret(); });
    }
    auto *data = new QMimeData;
    data->setText(secret);
    data->setData(QLatin1String(kPasswordManagerHint), QByteArray(kSecretHintValue));
    s.text = secret;
    s.data = data;
    const quint64 generation = ++s.generation;
    cb->setMimeData(data);
    // Each copy gets its full time; an earlier copy's timer clears nothing.
    clock::singleShot(kSecretClipboardMs, s.timers, [generation] {
        if (copied().generation == generation)
            clearCopiedSecret();
    });
}

} // namespace ui
