/*
 * Builds single path segments, checks whole paths and header texts, and encodes Form fields as a
 * form body or query. Form keeps its fields in the order they are added. addList and addMap also
 * mark the form as a collection, so isBody holds even when they add nothing. encode joins the
 * fields with "&" and passes each name and value through encodeComponent.
 */
#include "form.h"

#include <QUrl>

namespace api {

QString seg(const QString &id)
{
    // QUrl would turn "%2E" back into "."; encode the dots of "." and ".."
    // in a form it keeps.
    QByteArray encoded = QUrl::toPercentEncoding(id);
    // Only a whole id of "." or ".." is changed, because toPercentEncoding leaves dots as they
    // are; "a.b" keeps its dot.
    if (encoded == "." || encoded == "..")
        encoded.replace(".", "%2E");
    return QString::fromLatin1(encoded);
}

bool keepsSegments(const QString &path)
{
    // Judged on the decoded text: QUrl decodes the segment before it decides.
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        const QString seen = QUrl::fromPercentEncoding(segment.toUtf8());
        // Each segment is decoded first, so "%2E%2E" is seen as ".." and fails the path. Any
        // two-character segment starting with a dot, such as ".a", fails too.
        if (seen == QLatin1String(".") || seen == QLatin1String("..")
            || (seen.size() == 2 && seen.startsWith(QLatin1Char('.'))))
            return false;
    }
    return true;
}

bool hasControlCharacters(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control)
            return true;
    return false;
}

QByteArray encodeComponent(const QString &text)
{
    QByteArray encoded = QUrl::toPercentEncoding(text);
    // A literal "+" is already "%2B" at this point, so here "+" stands only for a blank: "a b+c"
    // becomes "a+b%2Bc".
    encoded.replace("%20", "+");
    return encoded;
}

Form::Form(std::initializer_list<Field> fields) : m_fields(fields) {}

Form &Form::add(const QString &name, const QString &value)
{
    m_fields.emplace_back(name, value);
    return *this;
}

Form &Form::addIfNotEmpty(const QString &name, const QString &value)
{
    if (!value.isEmpty())
        add(name, value);
    return *this;
}

Form &Form::addFlag(const QString &name, bool value)
{
    return add(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

Form &Form::addBool(const QString &name, bool value)
{
    return add(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

Form &Form::addNumber(const QString &name, qint64 value) { return add(name, QString::number(value)); }

Form &Form::addList(const QString &name, const QStringList &values)
{
    // This is set even for an empty list, so the form still counts as a body.
    m_collection = true;
    for (qsizetype i = 0; i < values.size(); ++i)
        add(name + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'), values.at(i));
    return *this;
}

Form &Form::addMap(const QString &name, const Entries &entries)
{
    m_collection = true;
    for (const auto &[key, value] : entries)
        add(name + QLatin1Char('[') + key + QLatin1Char(']'), value);
    return *this;
}

QByteArray Form::encode() const
{
    QByteArray out;
    for (const auto &[name, value] : m_fields) {
        // An empty form encodes to an empty byte array.
        if (!out.isEmpty())
            out += '&';
        out += encodeComponent(name);
        out += '=';
        out += encodeComponent(value);
    }
    return out;
}

} // namespace api
