// The form encoder and path segments: what is encoded decodes to exactly the
// fields that went in, and an id stays one path segment.

#include "fuzz_support.h"

#include "api/form.h"

#include <QUrl>

namespace {

// The server's side: split on "&" and "=", "+" is a blank, then percent-decoding.
std::vector<api::Form::Field> decodeForm(const QByteArray &body)
{
    std::vector<api::Form::Field> fields;
    if (body.isEmpty())
        return fields;
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        fuzz::check(eq >= 0, "every field has a value", QString::fromLatin1(body));
        auto decode = [](QByteArray part) {
            part.replace('+', ' ');
            return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
        };
        fields.emplace_back(decode(pair.left(eq)), decode(pair.mid(eq + 1)));
    }
    return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::ensureApplication();
    // Fields are separated by NUL bytes: name, value, name, value, ...
    const QList<QByteArray> parts = fuzz::bytes(data, size).split('\0');
    api::Form form;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        form.add(QString::fromUtf8(parts.at(i)), QString::fromUtf8(parts.at(i + 1)));
    const QByteArray body = form.encode();
    fuzz::check(!body.contains(' ') && !body.contains('\r') && !body.contains('\n'), "no raw blanks or breaks");
    fuzz::check(decodeForm(body) == form.fields(), "form round trip", QString::fromLatin1(body));

    const QString id = QString::fromUtf8(parts.first());
    if (id.isEmpty())
        return 0;
    const QString segment = api::seg(id);
    fuzz::check(QString::fromUtf8(QByteArray::fromPercentEncoding(segment.toLatin1())) == id, "segment decodes back",
                segment);
    // A path the network layer would rewrite is never sent; any other keeps
    // the segment, exactly as sent, between its neighbours.
    if (!api::keepsSegments(QStringLiteral("/tickets/") + segment + QStringLiteral("/close")))
        return 0;
    const QUrl url(QStringLiteral("https://api.example.invalid/tickets/") + segment + QStringLiteral("/close"));
    const QString path = url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyEncoded);
    fuzz::check(path == QStringLiteral("/tickets/") + segment + QStringLiteral("/close"), "one segment on the wire",
                id + QStringLiteral(" -> ") + path);
    return 0;
}
