#pragma once
// What the client layer sends and gets back, independent of the operation.

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <vector>

namespace api {

enum class Verb { Get, Post, Put, Patch, Delete, Head };

// One part of a multipart upload: a text field, or a file streamed from disk.
struct MultipartPart {
    QString name;
    QString value;       // text part
    QString filePath;    // file part when not empty
    QString fileName;    // the file name the server sees
    QByteArray contentType = "application/octet-stream";
};

struct HttpRequest {
    Verb verb = Verb::Get;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool hasBody = false;
    QByteArray body;
    QByteArray contentType;
    std::vector<MultipartPart> multipart; // used instead of body when not empty
    // When owned, the request is dropped once its owner goes away: cut off
    // on the wire, its reply not read further.
    QPointer<QObject> owner;
    bool owned = false;
    bool ownerGone() const { return owned && !owner; }
};

struct HttpResponse {
    int status = 0; // 0: transport failure (no HTTP answer, or the maintenance alert took it)
    QByteArray body;
    QByteArray contentType;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    bool transportFailure() const { return status == 0; }
};

} // namespace api
