/*
 * Asks the file selector plug-in for one image path, limited to six picture extensions, and
 * separately turns a file into a base64 data address for upload. pickImage gives none on an error,
 * a non-text answer or an empty path; imageDataUrl reads the whole file into memory before
 * encoding it.
 */
#include "platform/image_picker.h"

#include "platform/platform.h"

#include "engine/channels.h"

#include <QFile>
#include <QMimeDatabase>
#include <QVariantMap>

namespace platform {

QCoro::Task<std::optional<QString>> pickImage(QString label)
{
    const QString method = QStringLiteral("openFile");
    const QVariantMap arguments{
        {QStringLiteral("label"), label},
        {QStringLiteral("extensions"),
         QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
                     QStringLiteral("webp"), QStringLiteral("bmp")}},
    };
    const engine::MethodResult result = co_await channel(engine::channels::FileSelector).invoke(method, arguments);
    if (!result.ok() || result.value.typeId() != QMetaType::QString)
        co_return std::nullopt;
    const QString path = result.value.toString();
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

std::optional<QString> imageDataUrl(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives none; a readable empty file still gives a data address
    // with nothing after the comma.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // By name only, as the upload promises the server.
    const QString type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    // E.g. a file named a.png holding the bytes "abc" gives "data:image/png;base64,YWJj".
    return QStringLiteral("data:") + type + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

} // namespace platform
