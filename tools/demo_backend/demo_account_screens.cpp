// The account screens' demo data: a profile that keeps its changes, the
// steps of an e-mail change, the app and web sessions with their sign-outs,
// and the last sign-ins.

#include "demo_account.h"
#include "demo_common.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <string>

using testing::FakeBackend;
using testing::FakeReply;
using testing::RecordedRequest;
using json = nlohmann::ordered_json;

namespace {

// Codes of the e-mail change: the demo sends no mail, so its replies say them.
const QString kOldCode = QStringLiteral("123456");
// emailConfirm expects kOldCode while the step is "old" and this one once the change has moved to
// "new".
const QString kNewCode = QStringLiteral("654321");

// All mutable account data for these screens, shared by every handler through state(). Changes
// last for the life of the process, because the single instance is static and nothing resets it.
struct State {
    // Starts as a copy of the fixed demo profile; postProfile, postAvatar and emailConfirm then
    // change this copy only.
    json profile = demo::profile();
    // Empty until the first successful upload; avatarImage answers 404 while it is empty.
    QByteArray avatar; // the uploaded picture
    QByteArray avatarType = "image/png";
    // emailStart sets "old", the first correct code moves it to "new", the second clears it again,
    // and emailCancel clears it at any step.
    std::string emailStep; // "", "old" or "new"
    std::string pendingEmail;
    json webSessions = json::array();
    json appSessions = json::array();
    json history = json::array();
    // Raised by one on each upload, so each upload gets a different avatar address: the first is
    // ...?n=1, the next ...?n=2.
    int avatarVersion = 0;

    State()
    {
        // The edit form asks for the country as its ISO code.
        profile["country"] = "DE";
        webSessions = json::array({
            {{"id", "ws_8f2c1a"}, {"user_agent", "Firefox 133 auf Windows 11"}, {"ip_address", "91.64.12.187"}},
            {{"id", "ws_41be07"}, {"user_agent", "Safari 18 auf macOS"}, {"ip_address", "2a02:8108:1ac0:3e00::4f"}},
            {{"id", "ws_c93d55"}, {"user_agent", "Chrome 131 auf Android"}, {"ip_address", "176.4.210.33"}},
        });
        appSessions = json::array({
            {{"id", 101}, {"name", "Tavrel Desktop auf Linux"}, {"is_current_device", true},
             {"last_used_at", "2026-12-15T14:58:00Z"}, {"created_at", "2026-11-02T09:12:00Z"}},
            {{"id", 87}, {"name", "iPhone von Mia"}, {"is_current_device", false},
             {"last_used_at", "2026-12-13T19:40:00Z"}, {"created_at", "2026-06-21T08:03:00Z"}},
            {{"id", 64}, {"name", "iPad"}, {"is_current_device", false}, {"last_used_at", nullptr},
             {"created_at", "2026-03-09T17:25:00Z"}},
        });
        // Some weeks of sign-ins, newest first.
        const char *addresses[] = {"91.64.12.187", "176.4.210.33", "2a02:8108:1ac0:3e00::4f", "91.64.12.190"};
        // Builds 60 entries. For example, i = 0 gives 2026-12-15T08:00:00Z and i = 45 gives
        // 2026-11-15T17:45:00Z.
        for (int i = 0; i < 60; ++i) {
            // Three entries per day. The day counts down from 15 to 1 and wraps back to 15 every
            // 45 entries, e.g. i = 44 gives day 1.
            const int day = 15 - (i / 3) % 15;
            // 0 for i below 45, so entries 0 to 44 fall in December and 45 to 59 in November, on
            // days 15 down to 11.
            const int month = 12 - i / 45;
            char date[32];
            // The hour stays within 8 to 19 and the minute within 0 to 59, so the 20-character
            // result fits the buffer.
            std::snprintf(date, sizeof date, "2026-%02d-%02dT%02d:%02d:00Z", month, day, 8 + (i * 5) % 12, (i * 17) % 60);
            history.push_back({{"ip_address", addresses[i % 4]}, {"logged_in_at", date}});
        }
    }
};

// Constructed on its first call. Every caller in this file takes demo::stateMutex before reaching
// it.
State &state()
{
    static State s;
    return s;
}

std::string text(const RecordedRequest &request, const char *field)
{
    return request.formValue(QString::fromLatin1(field)).toStdString();
}

// A staff token gets the staff profile instead. Otherwise the patches are applied to a copy taken
// under the lock, so they never reach the stored profile.
FakeReply getProfile(const RecordedRequest &request)
{
    if (demo::staffAuthorised(request))
        return FakeReply::success(demo::staffProfile());
    const std::lock_guard lock(demo::stateMutex());
    json profile = state().profile;
    demo::applyProfilePatches(profile);
    return FakeReply::success(profile);
}

// Changes only the fields the form carries. An invalid username returns before any field is
// written. The other fields are stored as sent, without trimming or checks, and email and avatar
// are left to their own endpoints.
FakeReply postProfile(const RecordedRequest &request)
{
    const std::lock_guard lock(demo::stateMutex());
    json &p = state().profile;
    if (request.hasFormField(QStringLiteral("login_username"))) {
        const QString name = request.formValue(QStringLiteral("login_username")).trimmed();
        // Counted after trimming, so "  ab " is rejected with 422 and a field error.
        if (name.size() < 3)
            return FakeReply::error(QStringLiteral("Der Benutzername muss mindestens 3 Zeichen lang sein."), 422,
                                    {{"login_username", {"Der Benutzername muss mindestens 3 Zeichen lang sein."}}});
        // Any casing of "admin" is reported as taken.
        if (name.compare(QStringLiteral("admin"), Qt::CaseInsensitive) == 0)
            return FakeReply::error(QStringLiteral("Dieser Benutzername ist bereits vergeben."), 422,
                                    {{"login_username", {"Dieser Benutzername ist bereits vergeben."}}});
        p["login_username"] = name.toStdString();
    }
    for (const char *field : {"gender", "telephone", "birthdate", "company", "street", "house_number", "postal_code",
                              "city", "country", "firstname", "lastname"})
        if (request.hasFormField(QString::fromLatin1(field)))
            p[field] = text(request, field);
    return FakeReply::success();
}

FakeReply postAvatar(const RecordedRequest &request)
{
    const std::lock_guard lock(demo::stateMutex());
    const QByteArray bytes = QByteArray::fromBase64(request.formValue(QStringLiteral("avatar")).toLatin1());
    // A missing or empty form field decodes to nothing and ends here, leaving the old picture in
    // place.
    if (bytes.isEmpty())
        return FakeReply::error(QStringLiteral("Das Bild konnte nicht gelesen werden."));
    State &s = state();
    s.avatar = bytes;
    // The type is chosen from leading bytes: FF D8 gives JPEG, "GIF8" gives GIF, and anything else
    // is reported as PNG.
    s.avatarType = bytes.startsWith("\xFF\xD8") ? "image/jpeg" : bytes.startsWith("GIF8") ? "image/gif" : "image/png";
    // Served by this backend under the address the client asked.
    const std::string url = "http://" + request.header(QStringLiteral("Host")).toStdString() + "/api/demo/avatar?n="
                            + std::to_string(++s.avatarVersion);
    s.profile["avatar_url"] = url;
    return FakeReply::success({{"avatar_url", url}});
}

// Registered without the token guard, so a request that carries no Authorization header, such as a
// plain image load, still gets the picture.
FakeReply avatarImage(const RecordedRequest &)
{
    const std::lock_guard lock(demo::stateMutex());
    if (state().avatar.isEmpty())
        return FakeReply::error(QStringLiteral("Kein Bild."), 404);
    return FakeReply::raw(state().avatar, state().avatarType);
}

// Answers an empty object while no change is running, and otherwise the step and the address
// waiting for confirmation.
FakeReply emailStatus(const RecordedRequest &)
{
    const std::lock_guard lock(demo::stateMutex());
    const State &s = state();
    if (s.emailStep.empty())
        return FakeReply::success(json::object());
    return FakeReply::success({{"step", s.emailStep}, {"email", s.pendingEmail}});
}

// Calling this again while a change is running replaces the pending address and sends the flow
// back to "old".
FakeReply emailStart(const RecordedRequest &request)
{
    const std::lock_guard lock(demo::stateMutex());
    State &s = state();
    const std::string address = text(request, "email");
    const std::string current = s.profile.value("email", std::string());
    // Only checks that an '@' and a '.' occur somewhere in the address, so "a@b" is rejected but
    // "a.b@c" passes.
    if (address.find('@') == std::string::npos || address.find('.') == std::string::npos)
        return FakeReply::error(QStringLiteral("Die E-Mail-Adresse ist ungültig."), 422,
                                {{"email", {"Bitte gib eine gültige E-Mail-Adresse ein."}}});
    // An exact, case-sensitive comparison with the current address.
    if (address == current)
        return FakeReply::error(QStringLiteral("Das ist bereits deine E-Mail-Adresse."), 422,
                                {{"email", {"Das ist bereits deine E-Mail-Adresse."}}});
    s.emailStep = "old";
    s.pendingEmail = address;
    return FakeReply::success(nullptr, 200);
}

FakeReply emailConfirm(const RecordedRequest &request)
{
    const std::lock_guard lock(demo::stateMutex());
    State &s = state();
    const QString code = request.formValue(QStringLiteral("code")).trimmed();
    if (s.emailStep.empty())
        return FakeReply::error(QStringLiteral("Es läuft keine Änderung der E-Mail-Adresse."));
    // Compares against the code for the current step, and the error reply names that code, since
    // the demo sends no mail.
    const QString expected = s.emailStep == "old" ? kOldCode : kNewCode;
    if (code != expected)
        return FakeReply::error(QStringLiteral("Der Code ist falsch. Im Demo-Backend lautet er %1.").arg(expected), 422,
                                {{"code", {QStringLiteral("Der Code ist falsch. Im Demo-Backend lautet er %1.")
                                               .arg(expected)
                                               .toStdString()}}});
    // The first correct code only advances the step; the address is not changed yet.
    if (s.emailStep == "old") {
        s.emailStep = "new";
        return FakeReply::success({{"step", "new"}, {"email", s.pendingEmail}});
    }
    // The second correct code stores the new address and ends the flow; the address is copied
    // first because the fields are cleared before the reply.
    s.profile["email"] = s.pendingEmail;
    const std::string address = s.pendingEmail;
    s.emailStep.clear();
    s.pendingEmail.clear();
    return FakeReply::success({{"step", "done"}, {"email", address}});
}

// Succeeds even when no change is running.
FakeReply emailCancel(const RecordedRequest &)
{
    const std::lock_guard lock(demo::stateMutex());
    state().emailStep.clear();
    state().pendingEmail.clear();
    return FakeReply::success();
}

FakeReply sessions(const RecordedRequest &)
{
    const std::lock_guard lock(demo::stateMutex());
    const State &s = state();
    return FakeReply::success(
        {{"sessions", s.webSessions}, {"app_sessions", s.appSessions}, {"login_history", s.history}});
}

// Removes the entry whose id (as text) is the last path segment.
FakeReply revokeOne(json &list, const RecordedRequest &request, const QString &prefix, bool keepCurrent)
{
    // The id is the path after the prefix, e.g. "security/app-sessions/87" gives "87".
    const std::string id = request.path.mid(prefix.size()).toStdString();
    for (auto it = list.begin(); it != list.end(); ++it) {
        const json &v = (*it)["id"];
        // Numeric ids are turned into text with dump, so 87 becomes "87". String ids are used as
        // they are, because dump would add quotes.
        const std::string entryId = v.is_string() ? v.get<std::string>() : v.dump();
        if (entryId != id)
            continue;
        // When keepCurrent is set, the entry flagged as the current device cannot be removed here.
        if (keepCurrent && it->value("is_current_device", false))
            return FakeReply::error(QStringLiteral("Dieses Gerät meldest du über die Abmeldung im Menü ab."));
        // Returns right after the erase, because the loop iterator is no longer valid.
        list.erase(it);
        return FakeReply::success();
    }
    // Reached when no entry has that id, including a second request for an entry that is already
    // gone.
    return FakeReply::error(QStringLiteral("Diese Sitzung gibt es nicht mehr."), 404);
}

// Registers the account screens' routes. Every route except the avatar image goes through the
// token guard.
void installAccountScreens(FakeBackend &backend)
{
    const QString webPrefix = QStringLiteral("security/sessions/");
    const QString appPrefix = QStringLiteral("security/app-sessions/");
    demo::guardedHandle(backend, QStringLiteral("GET"), QStringLiteral("profile"), &getProfile);
    demo::guardedHandle(backend, QStringLiteral("POST"), QStringLiteral("profile"), &postProfile);
    demo::guardedHandle(backend, QStringLiteral("POST"), QStringLiteral("profile/avatar"), &postAvatar);
    backend.handle(QStringLiteral("GET"), QStringLiteral("demo/avatar"), &avatarImage);

    demo::guardedHandle(backend, QStringLiteral("GET"), QStringLiteral("profile/email"), &emailStatus);
    demo::guardedHandle(backend, QStringLiteral("POST"), QStringLiteral("profile/email"), &emailStart);
    demo::guardedHandle(backend, QStringLiteral("POST"), QStringLiteral("profile/email/confirm"), &emailConfirm);
    demo::guardedHandle(backend, QStringLiteral("DELETE"), QStringLiteral("profile/email"), &emailCancel);

    demo::guardedHandle(backend, QStringLiteral("GET"), QStringLiteral("security/sessions"), &sessions);
    // Web sessions carry no current-device flag, so keepCurrent is false and any of them can be
    // removed.
    demo::guardedPrefix(backend, QStringLiteral("DELETE"), webPrefix, [webPrefix](const RecordedRequest &request) {
        const std::lock_guard lock(demo::stateMutex());
        return revokeOne(state().webSessions, request, webPrefix, false);
    });
    demo::guardedHandle(backend, QStringLiteral("POST"), QStringLiteral("security/sessions/revoke-others"),
                        [](const RecordedRequest &) {
                            const std::lock_guard lock(demo::stateMutex());
                            // Removes every web session, since none is marked as the current one.
                            state().webSessions = json::array();
                            return FakeReply::success();
                        });
    demo::guardedPrefix(backend, QStringLiteral("DELETE"), appPrefix, [appPrefix](const RecordedRequest &request) {
        const std::lock_guard lock(demo::stateMutex());
        return revokeOne(state().appSessions, request, appPrefix, true);
    });
    // Keeps only entries flagged as the current device; with the starting data only id 101
    // remains.
    demo::guardedHandle(backend, QStringLiteral("POST"), QStringLiteral("security/app-sessions/revoke-others"),
                        [](const RecordedRequest &) {
                            const std::lock_guard lock(demo::stateMutex());
                            json kept = json::array();
                            for (const json &s : state().appSessions)
                                if (s.value("is_current_device", false))
                                    kept.push_back(s);
                            state().appSessions = kept;
                            return FakeReply::success();
                        });
}

} // namespace

// Its constructor adds installAccountScreens to the registry during static initialisation, before
// installAreas can run it.
static const demo::Area accountScreens("account_screens", &installAccountScreens);
