#pragma once
// Form and query encoding of backend requests, and path segments.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace api {

// One path segment: every character outside the unreserved set is
// percent-encoded, so an id holding "/", "?", "#" or ".." stays one segment.
QString seg(const QString &id);

// False when the network layer would change the path's segments: "." and
// ".." (also as "%2E") are resolved, and any other two-character segment that
// begins with a dot is dropped. Such a path is never sent.
bool keepsSegments(const QString &path);

// True when the text holds a control character (CR, LF, NUL, DEL, ...): such
// a value would break a header apart and is never sent in one.
bool hasControlCharacters(const QString &text);

// Percent-encodes a form name or value; a blank becomes "+".
QByteArray encodeComponent(const QString &text);

// An ordered set of text fields: the form body of a request, or its query.
class Form {
public:
    using Field = std::pair<QString, QString>;
    using Entries = std::vector<std::pair<QString, QString>>;

    Form() = default;
    Form(std::initializer_list<Field> fields);

    Form &add(const QString &name, const QString &value);
    // Left out when the value is empty.
    Form &addIfNotEmpty(const QString &name, const QString &value);
    // "1" / "0".
    Form &addFlag(const QString &name, bool value);
    // "true" / "false".
    Form &addBool(const QString &name, bool value);
    Form &addNumber(const QString &name, qint64 value);
    // name[0], name[1], ... A form with a list or map is sent as a body
    // even when these leave it empty.
    Form &addList(const QString &name, const QStringList &values);
    // name[KEY] per entry, in the given order.
    Form &addMap(const QString &name, const Entries &entries);

    const std::vector<Field> &fields() const { return m_fields; }
    bool isEmpty() const { return m_fields.empty(); }
    // Goes out as a form body: it has fields, or a list or map (an empty
    // one sends an empty form).
    bool isBody() const { return !m_fields.empty() || m_collection; }
    // name=value pairs joined by "&".
    QByteArray encode() const;

private:
    std::vector<Field> m_fields;
    bool m_collection = false;
};

} // namespace api
