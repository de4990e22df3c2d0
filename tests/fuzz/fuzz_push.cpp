// Push messages: the data of a message arrives as the platform decoded it
// from the wire (a map of maps, lists and scalars of any kind).

#include "app_fixture.h"

#include <QJsonDocument>
#include <QVariantMap>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MyApp &app = fuzz::rootView();
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytes(data, size));
    const QVariantMap message = document.toVariant().toMap();
    app._handleForegroundMessage(message);
    // Tapped notifications, at launch and while running.
    QCoro::Task<void> opened = app._openTicketFromPush(message);
    (void)opened;
    return 0;
}
