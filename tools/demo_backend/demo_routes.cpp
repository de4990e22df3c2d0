/*
 * Sets up every route of the demo backend on a FakeBackend. Requests with no route of their own
 * get a 404 fallback. The probe, sign-in and session routes are registered directly, and the
 * account and product routes go through the guarded helpers from demo_common. installAreas then
 * adds the routes of the screen areas. Sign-in issues one of two tokens, and the profile route
 * uses staffAuthorised to tell the staff account from the customer.
 */
#include "demo_routes.h"

#include "demo_account.h"
#include "demo_common.h"

#include <set>
#include <string>

using testing::FakeBackend;
using testing::FakeReply;
using testing::RecordedRequest;

namespace demo {

void install(FakeBackend &backend)
{
    // Any method and path pair without a route of its own gets this 404 reply.
    backend.setFallback(FakeReply::error(QStringLiteral("Diese Funktion gibt es im Demo-Backend noch nicht."), 404));
    // The reachability probe and the start screen's HEAD on the base URL.
    for (const char *method : {"GET", "HEAD"}) {
        // Each of GET and HEAD is registered for both the empty path and "/", four routes in all,
        // so the base URL answers with or without a trailing slash.
        backend.on(QString::fromLatin1(method), QString(), FakeReply::success());
        backend.on(QString::fromLatin1(method), QStringLiteral("/"), FakeReply::success());
    }

    // Sign-in and session
    backend.handle(QStringLiteral("POST"), QStringLiteral("auth/login"), [](const RecordedRequest &request) {
        // The email field takes either the login name or the email address; only it is trimmed,
        // and the password is compared exactly.
        const std::string id = request.formValue(QStringLiteral("email")).trimmed().toStdString();
        // Staff credentials are checked first, and a match returns the staff token instead of the
        // customer token.
        if ((id == demo::kStaffLogin || id == demo::kStaffEmail)
            && request.formValue(QStringLiteral("password")).toStdString() == demo::kStaffPassword)
            return FakeReply::success({{"access_token", demo::kStaffToken}, {"requires_2fa", false}});
        const bool knownUser = id == demo::kLogin || id == demo::kEmail;
        // An unknown name and a wrong password get the same 401 text, so the reply does not show
        // which one failed.
        if (!knownUser || request.formValue(QStringLiteral("password")).toStdString() != demo::kPassword)
            return FakeReply::error(QStringLiteral("Benutzername oder Passwort ist falsch."), 401);
        return FakeReply::success({{"access_token", demo::kToken}, {"requires_2fa", false}});
    });
    backend.handle(QStringLiteral("GET"), QStringLiteral("auth/check"), [](const RecordedRequest &request) {
        return authorised(request) ? FakeReply::success({{"valid", true}}) : notSignedIn();
    });
    backend.on(QStringLiteral("POST"), QStringLiteral("auth/logout"), FakeReply::success());
    // Login always answers requires_2fa false, and this step always fails.
    backend.on(QStringLiteral("POST"), QStringLiteral("auth/2fa-verify"),
               FakeReply::error(QStringLiteral("Für das Demo-Konto ist keine Zwei-Faktor-Anmeldung eingerichtet.")));
    backend.on(QStringLiteral("POST"), QStringLiteral("auth/register"),
               FakeReply::error(QStringLiteral("Im Demo-Backend können keine Konten angelegt werden.")));
    backend.on(QStringLiteral("POST"), QStringLiteral("auth/password/reset"),
               FakeReply::success());
    for (const char *provider : {"auth/google", "auth/discord"})
        backend.on(QStringLiteral("POST"), QString::fromLatin1(provider),
                   FakeReply::error(QStringLiteral("Diese Anmeldung gibt es im Demo-Backend nicht. Bitte melde dich "
                                                   "mit Benutzername und Passwort an.")));

    // Account
    guardedHandle(backend, QStringLiteral("GET"), QStringLiteral("profile"), [](const RecordedRequest &request) {
        // One route serves both accounts: a staff token gets staffProfile, and any other request
        // that gets through the guard gets the customer profile.
        return FakeReply::success(staffAuthorised(request) ? demo::staffProfile() : demo::profile());
    });
    // The reply is a fixed success and no form value is read here.
    guarded(backend, QStringLiteral("POST"), QStringLiteral("profile"), FakeReply::success());
    guarded(backend, QStringLiteral("GET"), QStringLiteral("affiliate"), FakeReply::success(demo::affiliate()));
    guarded(backend, QStringLiteral("POST"), QStringLiteral("email/verification-notification"),
            FakeReply::success({{"verified", true}}));

    // Products
    guarded(backend, QStringLiteral("GET"), QStringLiteral("products"), FakeReply::success(demo::productList()));
    for (const demo::Product &product : demo::products()) {
        const FakeReply reply = FakeReply::success(product.detail);
        const QString id = QString::fromStdString(product.id);
        // One detail route per product; for example, type "kvm" and id "1001" give
        // "products/kvm/1001".
        guarded(backend, QStringLiteral("GET"), QStringLiteral("products/%1/%2").arg(QString::fromStdString(product.type), id),
                reply);
        // The client loads a product of a type it doesn't know under "unknown".
        static const std::set<std::string> known{"kvm", "paperless", "gameserver", "domain", "matrix"};
        // A type outside this set also gets its detail under "products/unknown/<id>", and both
        // routes share the same reply.
        if (!known.count(product.type))
            guarded(backend, QStringLiteral("GET"), QStringLiteral("products/unknown/%1").arg(id), reply);
    }

    // The areas of the screens, each in a file of its own.
    installAreas(backend);
}

} // namespace demo
