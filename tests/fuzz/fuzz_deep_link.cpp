// Deep links: any web page can open one, so any text reaches the handler.

#include "app_fixture.h"

#include <QUrl>
#include <QUrlQuery>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MyApp &app = fuzz::rootView();
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    ::tavrel->referralCode.clear();
    const QUrl link(text);
    app._handleDeepLink(link);
    // Only a registration link sets the referral code, and only to its "ref".
    if (!::tavrel->referralCode.isEmpty()) {
        fuzz::check(link.scheme() == QLatin1String("tavrel") && link.host() == QLatin1String("register"),
                    "referral only from a registration link", text);
        fuzz::check(::tavrel->referralCode
                        == QUrlQuery(link).queryItemValue(QStringLiteral("ref"), QUrl::FullyDecoded),
                    "the link's own code", text);
    }
    return 0;
}
