// Profile, login name, avatar, e-mail change, sessions, affiliate link,
// transactions, top-up and vouchers against the fake backend.

#include "support/wait_bound.h"
#include "support/op_table.h"
#include "support/sample_payloads.h"

#include "platform/key_value_store.h"

using namespace optable;
using api::Json;

namespace {

// A reference to the shared sample profile. Each test that edits it first copies it into a local
// Json (`Json data = kProfile`), so the rows never change the sample for one another.
const Json &kProfile = samples::profile;


} // namespace

// The table slot runs every listed operation through the same standard checks. The other slots
// each take one operation and sign in through a fresh CoreFixture. They fill fields with known old
// values, serve one crafted reply from the fake backend, then compare what the controller returned
// and stored.
class TestAccountOps : public QObject {
    Q_OBJECT

    static const std::vector<OpCase> &cases()
    {
        // A function-local static, so the table is built once, on the first call from
        // `operations_data`. Each entry gives an operation's HTTP method and path, the form fields
        // it must send, the data a success reply carries, a call that runs it and an optional
        // check of the stored fields.
        static const std::vector<OpCase> all = {
            {.name = "getProfileData",
                .method = "GET",
                .path = "profile",
                .data = kProfile,
                .call = [](Tavrel *t) { return outcomeOf(t->getProfileData()); },
                .check =
                    [](Tavrel *t) {
                        // These expected values are the ones the sample profile carries. A change
                        // to `samples::profile` has to be mirrored here.
                        QCOMPARE(t->money.value(), 12.5);
                        QCOMPARE(t->gender.value(), QStringLiteral("Frau"));
                        QCOMPARE(t->firstname.value(), QStringLiteral("Eva"));
                        QCOMPARE(t->lastname.value(), QStringLiteral("Muster"));
                        QCOMPARE(t->telephone.value(), QStringLiteral("0301234"));
                        QCOMPARE(t->birthdate.value(), QStringLiteral("1990-01-02"));
                        QCOMPARE(t->company.value(), QStringLiteral("Muster GmbH"));
                        QCOMPARE(t->loginUsername.value(), QStringLiteral("evi"));
                        QCOMPARE(t->userId.value(), QStringLiteral("77"));
                        QCOMPARE(t->email.value(), QStringLiteral("eva@example.org"));
                        // Only the prefix up to `_v=` is pinned, so the value appended after it is
                        // left free.
                        QVERIFY(t->avatarUrl.value().startsWith(QStringLiteral("https://cdn.example.org/a.png?_v=")));
                        QCOMPARE(t->supportPin.value(), QStringLiteral("4711"));
                        QCOMPARE(t->tickets.value(), 3);
                        QCOMPARE(t->street.value(), QStringLiteral("Hauptstraße"));
                        QCOMPARE(t->houseNumber.value(), QStringLiteral("5a"));
                        QCOMPARE(t->city.value(), QStringLiteral("Berlin"));
                        QCOMPARE(t->country.value(), QStringLiteral("DE"));
                        QCOMPARE(t->postalCode.value(), QStringLiteral("10115"));
                        QCOMPARE(t->role.value(), QStringLiteral("customer"));
                        QVERIFY(!t->staffFlag.value());
                    }},
            {.name = "changeProfileData",
                .method = "POST",
                .path = "profile",
                .form = {{"gender", "MALE"}, {"telephone", "030"}, {"birthdate", "1980-05-06"}, {"company", "ACME"},
                    {"street", "Weg"}, {"house_number", "1"}, {"postal_code", "12345"}, {"city", "Köln"},
                    {"country", "DE"}, {"firstname", "Max"}, {"lastname", "M"}},
                .call =
                    [](Tavrel *t) {
                        // The arguments go in a different order from the form: company, first
                        // name, last name, country, city, house number, street, postal code,
                        // phone, birth date. The form is expected as gender, phone, birth date,
                        // company, street, house number, postal code, city, country, first name,
                        // last name. The salutation "Herr" must arrive as the code "MALE".
                        return outcomeOf(t->changeProfileData(
                            "Herr", "ACME", "Max", "M", "DE", "Köln", "1", "Weg", "12345", "030", "1980-05-06"));
                    }},
            {.name = "uploadAvatar",
                .method = "POST",
                .path = "profile/avatar",
                .form = {{"avatar", "QUJD"}},
                .data = {{"avatar_url", "https://cdn.example.org/b.png?s=1"}},
                .call = [](Tavrel *t) { return outcomeOf(t->uploadAvatar("data:image/png;base64,QUJD")); },
                .check =
                    [](Tavrel *t) {
                        // The reply's address already has a query (`?s=1`), so the version
                        // parameter must be joined with `&_v=` rather than `?_v=`. The form
                        // carries only "QUJD", the part of the data address after its comma.
                        QVERIFY(
                            t->avatarUrl.value().startsWith(QStringLiteral("https://cdn.example.org/b.png?s=1&_v=")));
                    }},
            {.name = "setLoginUsername",
                .method = "POST",
                .path = "profile",
                .form = {{"login_username", "neu name"}},
                .call = [](Tavrel *t) { return outcomeOf(t->setLoginUsername("neu name")); },
                .check = [](Tavrel *t) { QCOMPARE(t->loginUsername.value(), QStringLiteral("neu name")); },
                .errorField = ErrorField::lastError},
            {.name = "getEmailChangeStatus",
                .method = "GET",
                .path = "profile/email",
                .data = {{"pending", "neu@x.de"}},
                .call = [](Tavrel *t) { return outcomeOf(t->getEmailChangeStatus()); }},
            {.name = "startEmailChange",
                .method = "POST",
                .path = "profile/email",
                .form = {{"email", "neu@x.de"}},
                .call = [](Tavrel *t) { return outcomeOf(t->startEmailChange("neu@x.de")); },
                .errorField = ErrorField::lastError},
            {.name = "confirmEmailChangeCode",
                .method = "POST",
                .path = "profile/email/confirm",
                .form = {{"code", "9876"}},
                .data = {{"step", "done"}, {"email", "neu@x.de"}},
                .call = [](Tavrel *t) { return outcomeOf(t->confirmEmailChangeCode("9876")); },
                .check = [](Tavrel *t) { QCOMPARE(t->email.value(), QStringLiteral("neu@x.de")); },
                .errorField = ErrorField::lastError},
            {.name = "cancelEmailChange",
                .method = "DELETE",
                .path = "profile/email",
                .call = [](Tavrel *t) { return outcomeOf(t->cancelEmailChange()); },
                .errorField = ErrorField::lastError},
            {.name = "resendVerificationEmail",
                .method = "POST",
                .path = "email/verification-notification",
                .data = {{"verified", true}},
                .call = [](Tavrel *t) { return outcomeOf(t->resendVerificationEmail()); },
                .errorField = ErrorField::lastError},
            {.name = "getSecuritySessions",
                .method = "GET",
                .path = "security/sessions",
                .data = {{"web_sessions", Json::array()}},
                .call = [](Tavrel *t) { return outcomeOf(t->getSecuritySessions()); }},
            {.name = "revokeSession",
                .method = "DELETE",
                .path = "security/sessions/s-1",
                .call = [](Tavrel *t) { return outcomeOf(t->revokeSession("s-1")); }},
            {.name = "revokeAllSessions",
                .method = "POST",
                .path = "security/sessions/revoke-others",
                .call = [](Tavrel *t) { return outcomeOf(t->revokeAllSessions()); }},
            {.name = "revokeAppSession",
                .method = "DELETE",
                .path = "security/app-sessions/42",
                .call = [](Tavrel *t) { return outcomeOf(t->revokeAppSession("42")); }},
            {.name = "revokeOtherAppSessions",
                .method = "POST",
                .path = "security/app-sessions/revoke-others",
                .call = [](Tavrel *t) { return outcomeOf(t->revokeOtherAppSessions()); }},
            {.name = "getAffiliateData",
                .method = "GET",
                .path = "affiliate",
                .data = {{"link", "https://x.de/r/evi"}, {"clicks", 12}, {"money", "3.75"}},
                .call = [](Tavrel *t) { return outcomeOf(t->getAffiliateData()); },
                .check =
                    [](Tavrel *t) {
                        // The link and the click count arrive as JSON text and number. The money
                        // arrives as the text "3.75" and must be parsed to the double 3.75.
                        QCOMPARE(t->affiliateLink.value(), QStringLiteral("https://x.de/r/evi"));
                        QCOMPARE(t->affiliateLinkClicks.value(), 12);
                        QCOMPARE(t->affiliateLinkMoney.value(), 3.75);
                    }},
            {.name = "changeAffiliateData",
                .method = "POST",
                .path = "affiliate/link",
                .form = {{"slug", "evi"}},
                .call = [](Tavrel *t) { return outcomeOf(t->changeAffiliateData("evi")); },
                .errorField = ErrorField::lastError},
            {.name = "getTransactions",
                .method = "GET",
                .path = "transactions",
                .data = {{"transactions", Json::array({Json{{"id", 1}}})}},
                .call = [](Tavrel *t) { return outcomeOf(t->getTransactions()); }},
            {.name = "topUp",
                .method = "POST",
                .path = "billing/topup",
                .form = {{"amount", "25,00"}, {"method", "paypal"}, {"withdrawal_consent", "true"}},
                .data = {{"checkout_url", "https://pay.example.org/c/1"}},
                .call = [](Tavrel *t) { return outcomeOf(t->topUp("25,00", "paypal", true)); },
                .errorField = ErrorField::orderError,
                .signedOutClears = true},
            {.name = "redeemVoucher",
                .method = "POST",
                .path = "billing/voucher/redeem",
                .form = {{"code", "GUT-10"}},
                .data = {{"balance", "22.50"}},
                .call = [](Tavrel *t) { return outcomeOf(t->redeemVoucher("GUT-10")); },
                .errorField = ErrorField::orderError,
                .signedOutClears = true}};
        // A const reference to the static, so each call hands out the same table without copying
        // it.
        return all;
    }

private slots:
    // Turns each table entry into one data row, fetched below as the column `op`.
    void operations_data() { addRows(cases()); }
    void operations()
    {
        QFETCH(OpCase, op);
        // Every row gets the same sequence of standard runs, so a new operation only needs a table
        // entry.
        verifyAll(op);
    }

    // Each row starts from a balance of 7.0 and a first name "Alt". `money` is the reply's value
    // for the key, with null meaning the key is removed. `ok` is the expected result of
    // `getProfileData`, and `balance` the money afterwards. Text is parsed with a decimal point,
    // and unusable text still succeeds with 0.0.
    void profileMoney_data()
    {
        QTest::addColumn<Json>("money"); // null: left out
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("balance");
        QTest::newRow("decimal point") << Json("12.5") << true << 12.5;
        // Text that does not parse is not a failure: the read succeeds and the balance becomes
        // 0.0.
        QTest::newRow("not a number") << Json("abc") << true << 0.0;
        QTest::newRow("decimal comma") << Json("12,5") << true << 0.0;
        // A missing key fails the whole read and keeps 7.0. The affiliate read below treats a
        // missing money key as 0.0 instead.
        QTest::newRow("missing") << Json() << false << 7.0;
        // Money must be a JSON string. The number 12.5 is refused, even though the text "12.5" is
        // accepted.
        QTest::newRow("a JSON number") << Json(12.5) << false << 7.0;
        // Texts toDouble takes that are no amount of money.
        QTest::newRow("nan") << Json("nan") << true << 0.0;
        // Infinities are refused as amounts but do not fail the read: the balance becomes 0.0,
        // like unparseable text.
        QTest::newRow("inf") << Json("inf") << true << 0.0;
        QTest::newRow("-inf") << Json("-inf") << true << 0.0;
        // "1e400" overflows a double. "1e300" fits a double, yet it is still too large to hold
        // exact cents, so both end at 0.0.
        QTest::newRow("beyond a double") << Json("1e400") << true << 0.0;
        QTest::newRow("beyond exact cents") << Json("1e300") << true << 0.0;
        // Blanks around the number are tolerated, giving 12.5.
        QTest::newRow("blanks around") << Json(" 12.5 ") << true << 12.5;
    }
    void profileMoney()
    {
        QFETCH(Json, money);
        QFETCH(bool, ok);
        QFETCH(double, balance);
        testing::CoreFixture f;
        f.signIn();
        // Old values that each failure row must find untouched afterwards.
        f.tavrel->money = 7.0;
        f.tavrel->firstname = QStringLiteral("Alt");
        Json data = kProfile;
        // Erased first, so the "missing" row really sends no money key and the other rows replace
        // it.
        data.erase("money");
        if (!money.is_null())
            data["money"] = money;
        f.backend.on("GET", "profile", FakeReply::success(data));
        // Comparing the whole optional also fails the row when the task yields no result at all.
        QCOMPARE(testing::runTask(f.tavrel->getProfileData()), std::optional<bool>(ok));
        QCOMPARE(f.tavrel->money.value(), balance);
        // A failed balance stops before the other fields.
        QCOMPARE(f.tavrel->firstname.value(), ok ? QStringLiteral("Eva") : QStringLiteral("Alt"));
    }

    // The reply holds only money and gender. The unknown gender "X" must become "Ohne Anrede", and
    // absent texts and tickets fall back to empty and 0. The avatar address is cleared. The user
    // id, role and staff flag keep their earlier values.
    void profileDefaults()
    {
        testing::CoreFixture f;
        f.signIn();
        f.tavrel->role = QStringLiteral("admin");
        f.tavrel->staffFlag = true;
        f.tavrel->userId = QStringLiteral("5");
        f.tavrel->avatarUrl = QStringLiteral("https://old.example.org/x.png");
        f.backend.on("GET", "profile", FakeReply::success({{"money", "1"}, {"gender", "X"}}));
        QVERIFY(testing::runTask(f.tavrel->getProfileData()).value_or(false));
        QCOMPARE(f.tavrel->gender.value(), QStringLiteral("Ohne Anrede"));
        QCOMPARE(f.tavrel->firstname.value(), QString());
        QCOMPARE(f.tavrel->avatarUrl.value(), QString());
        QCOMPARE(f.tavrel->tickets.value(), 0);
        QCOMPARE(f.tavrel->userId.value(), QStringLiteral("5"));
        QCOMPARE(f.tavrel->role.value(), QStringLiteral("admin"));
        QVERIFY(f.tavrel->staffFlag.value());
        // `QTRY_VERIFY` spins the event loop until the store holds the profile key, so a write
        // that lands after the task has finished still passes.
        QTRY_VERIFY(f.plugins.keyValueStore->values.contains(Tavrel::kStoreKey));
    }

    // Counts are read whole; what 64 bits cannot hold fails as a wrong kind
    // does, never wrapped into another number.
    void wideCounts_data()
    {
        // `affiliate` picks the operation. False reads `tickets` from the profile, true reads
        // `clicks` from the affiliate data.
        QTest::addColumn<bool>("affiliate");
        QTest::addColumn<Json>("count");
        QTest::addColumn<bool>("ok");
        // 4294967297 is 2^32 + 1, one past what 32 bits hold. It must come back whole, not wrapped
        // to 1.
        QTest::newRow("tickets beyond 32 bits") << false << Json(4294967297LL) << true;
        // 18446744073709551615 is the largest unsigned 64-bit value and does not fit a signed
        // 64-bit integer. The read fails and the count keeps its old value.
        QTest::newRow("tickets beyond 64 bits") << false << Json(18446744073709551615ULL) << false;
        QTest::newRow("clicks beyond 32 bits") << true << Json(4294967297LL) << true;
        QTest::newRow("clicks beyond 64 bits") << true << Json(18446744073709551615ULL) << false;
    }
    void wideCounts()
    {
        QFETCH(bool, affiliate);
        QFETCH(Json, count);
        QFETCH(bool, ok);
        testing::CoreFixture f;
        f.signIn();
        // Both counts start at 3, so a failing row can show that nothing was written.
        f.tavrel->tickets = 3;
        f.tavrel->affiliateLinkClicks = 3;
        if (affiliate) {
            f.backend.on("GET", "affiliate",
                         FakeReply::success({{"link", "https://x.de/r/evi"}, {"clicks", count}, {"money", "3.75"}}));
            QCOMPARE(testing::runTask(f.tavrel->getAffiliateData()), std::optional<bool>(ok));
            // Cast to `qint64` so the comparison with the 64-bit literal does not depend on the
            // field's own integer type.
            QCOMPARE(qint64(f.tavrel->affiliateLinkClicks.value()), ok ? 4294967297LL : 3LL);
        } else {
            Json data = kProfile;
            data["tickets"] = count;
            f.backend.on("GET", "profile", FakeReply::success(data));
            QCOMPARE(testing::runTask(f.tavrel->getProfileData()), std::optional<bool>(ok));
            QCOMPARE(qint64(f.tavrel->tickets.value()), ok ? 4294967297LL : 3LL);
        }
    }

    // A reply with one member of the wrong kind stores nothing at all, also
    // what it held before and after that member.
    void profileOfWrongKindStoresNothing_data()
    {
        // Each row changes one key of the sample profile to a value of the wrong JSON kind.
        QTest::addColumn<QString>("key");
        QTest::addColumn<Json>("value");
        QTest::newRow("lastname as a number") << "lastname" << Json(5);
        QTest::newRow("postal_code as a number") << "postal_code" << Json(10115);
        QTest::newRow("country as a list") << "country" << Json::array({"DE"});
        QTest::newRow("tickets as a text") << "tickets" << Json("3");
        // 3.0 is a whole number, yet a floating-point value is refused where a count is expected.
        QTest::newRow("tickets with a point") << "tickets" << Json(3.0);
        QTest::newRow("role as a number") << "role" << Json(1);
        // The text "true" is not taken as a boolean.
        QTest::newRow("is_staff as a text") << "is_staff" << Json("true");
    }
    void profileOfWrongKindStoresNothing()
    {
        QFETCH(QString, key);
        QFETCH(Json, value);
        testing::CoreFixture f;
        f.signIn();
        // Old values, including fields that come before and after the changed key in the reply.
        // This shows the read stores nothing rather than stopping partway.
        f.tavrel->money = 7.0;
        f.tavrel->firstname = QStringLiteral("Alt");
        f.tavrel->lastname = QStringLiteral("Alt");
        f.tavrel->postalCode = QStringLiteral("80331");
        f.tavrel->tickets = 9;
        f.tavrel->role = QStringLiteral("support");
        Json data = kProfile;
        // `api::toStd` turns the QString key into the string type the Json object is indexed by.
        data[api::toStd(key)] = value;
        f.backend.on("GET", "profile", FakeReply::success(data));
        // `value_or(true)` makes a task with no result fail this check as well.
        QVERIFY(!testing::runTask(f.tavrel->getProfileData()).value_or(true));
        QCOMPARE(f.tavrel->money.value(), 7.0);
        QCOMPARE(f.tavrel->firstname.value(), QStringLiteral("Alt"));
        QCOMPARE(f.tavrel->lastname.value(), QStringLiteral("Alt"));
        QCOMPARE(f.tavrel->postalCode.value(), QStringLiteral("80331"));
        QCOMPARE(f.tavrel->tickets.value(), 9);
        QCOMPARE(f.tavrel->role.value(), QStringLiteral("support"));
        // A refused reply neither marks the profile as read nor writes it to the key-value store.
        QVERIFY(!f.tavrel->profileRead());
        QVERIFY(!f.plugins.keyValueStore->values.contains(Tavrel::kStoreKey));
    }

    void profileChangeWithAvatar_data()
    {
        // `image` is passed as the avatar and `sent` is the form value expected. A data address
        // loses everything up to its first comma, so "AAAA,BB" is sent with its own comma intact.
        // Bare Base64 goes out unchanged.
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("sent");
        QTest::newRow("data address") << "data:image/jpeg;base64,AAAA,BB"
                                      << "AAAA,BB";
        QTest::newRow("bare Base64") << "QUJDRA=="
                                     << "QUJDRA==";
    }
    void profileChangeWithAvatar()
    {
        QFETCH(QString, image);
        QFETCH(QString, sent);
        testing::CoreFixture f;
        f.signIn();
        // Both routes answer success, and the avatar reply has no `avatar_url`.
        f.backend.on("POST", "profile/avatar", FakeReply::success());
        f.backend.on("POST", "profile", FakeReply::success());
        f.tavrel->avatarUrl = QStringLiteral("https://keep.example.org/a.png");
        // The avatar is the twelfth argument. Every text argument after the salutation is empty.
        QVERIFY(testing::runTask(f.tavrel->changeProfileData("Frau", "", "", "", "", "", "", "", "", "", "", image))
                    .value_or(false));
        QCOMPARE(f.backend.last("POST", "profile/avatar").formValue("avatar"), sent);
        // No avatar_url in the reply: the address stays.
        QCOMPARE(f.tavrel->avatarUrl.value(), QStringLiteral("https://keep.example.org/a.png"));
        const auto req = f.backend.last("POST", "profile");
        // Empty first and last names are left out of the form, while the other empty fields are
        // still sent. Compare the table row, where "Max" and "M" are included.
        QCOMPARE(req.formNames(),
            (QStringList{"gender", "telephone", "birthdate", "company", "street", "house_number", "postal_code", "city",
                "country"}));
        // "Frau" is sent as the code "FEMALE".
        QCOMPARE(req.formValue("gender"), QStringLiteral("FEMALE"));
        // The profile request comes last, so the avatar upload must run before it.
        QCOMPARE(f.backend.requests().last().path, QStringLiteral("profile"));
    }

    // A failed avatar upload (413) ends the change before the profile is posted.
    void profileChangeStopsWhenAvatarFails()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", "profile/avatar", FakeReply::error("Zu groß", 413));
        f.backend.on("POST", "profile", FakeReply::success());
        QVERIFY(!testing::runTask(
            f.tavrel->changeProfileData("Ohne Anrede", "", "A", "B", "", "", "", "", "", "", "", "QUJD"))
                     .value_or(true));
        QCOMPARE(f.backend.count("POST", "profile"), 0);
        // The avatar's error text "Zu groß" does not end up in `lastError`, which stays empty.
        QCOMPARE(f.tavrel->lastError, std::optional<QString>());
    }

    // The reply's `data` varies while the envelope stays a success with the message "Hm". The
    // address changes only for step "done" with an e-mail present. Data that is not an object
    // fails the call and puts "Hm" into `lastError`.
    void emailChangeConfirmation_data()
    {
        QTest::addColumn<Json>("data");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("mail");
        QTest::newRow("done") << Json{{"step", "done"}, {"email", "neu@x.de"}} << true << "neu@x.de";
        QTest::newRow("done without e-mail") << Json{{"step", "done"}} << true << "alt@x.de";
        QTest::newRow("another step") << Json{{"step", "confirm_new"}, {"email", "neu@x.de"}} << true << "alt@x.de";
        QTest::newRow("data not an object") << Json("done") << false << "alt@x.de";
    }
    void emailChangeConfirmation()
    {
        QFETCH(Json, data);
        QFETCH(bool, ok);
        QFETCH(QString, mail);
        testing::CoreFixture f;
        f.signIn();
        f.tavrel->email = QStringLiteral("alt@x.de");
        f.backend.on("POST", "profile/email/confirm",
            FakeReply::json({{"state", "success"}, {"message", "Hm"}, {"data", data}}));
        const auto result = testing::runTask(f.tavrel->confirmEmailChangeCode("1"));
        // The outer optional says the task produced a result. The inner one says the confirmation
        // succeeded, and holds the reply data.
        QVERIFY(result);
        QCOMPARE(result->has_value(), ok);
        if (ok)
            QVERIFY(**result == data);
        else
            QCOMPARE(f.tavrel->lastError, std::optional<QString>(QStringLiteral("Hm")));
        QCOMPARE(f.tavrel->email.value(), mail);
    }

    void emailChangeStatusIsAnObject()
    {
        testing::CoreFixture f;
        f.signIn();
        f.tavrel->lastError = QStringLiteral("bleibt");
        // An array as data still counts as success. The caller gets an empty object, and
        // `lastError` is neither cleared nor overwritten.
        f.backend.on("GET", "profile/email", FakeReply::success(Json::array()));
        const auto result = testing::runTask(f.tavrel->getEmailChangeStatus());
        QVERIFY(result && *result);
        QVERIFY(**result == Json::object());
        QCOMPARE(f.tavrel->lastError, std::optional<QString>(QStringLiteral("bleibt")));
    }

    void verificationMail_data()
    {
        QTest::addColumn<FakeReply>("reply");
        // 1 expects true (already verified), 0 expects false (a mail was sent) and -1 expects an
        // empty result (failure).
        QTest::addColumn<int>("result"); // -1: none
        QTest::newRow("already verified") << FakeReply::success({{"verified", true}}) << 1;
        QTest::newRow("mail sent") << FakeReply::success({{"verified", false}}) << 0;
        // On failure, `lastError` takes the first text of the error list for "email", "Bitte
        // warte.", rather than the message "Zu oft".
        QTest::newRow("failure") << FakeReply::error("Zu oft", 429, {{"email", Json::array({"Bitte warte."})}}) << -1;
    }
    void verificationMail()
    {
        QFETCH(FakeReply, reply);
        QFETCH(int, result);
        testing::CoreFixture f;
        f.signIn();
        f.tavrel->lastError = QStringLiteral("alt");
        f.backend.on("POST", "email/verification-notification", reply);
        const auto got = testing::runTask(f.tavrel->resendVerificationEmail());
        QVERIFY(got);
        QCOMPARE(*got, result < 0 ? std::optional<bool>() : std::optional<bool>(result == 1));
        // A success clears the old text "alt". A failure replaces it with the field's error.
        QCOMPARE(f.tavrel->lastError,
            result >= 0 ? std::optional<QString>() : std::optional<QString>(QStringLiteral("Bitte warte.")));
    }

    void topUpEmailUnverified_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("unverified");
        // Only a 403 whose reason is "email_unverified" sets the flag. The same reason with 422,
        // or a 403 with another reason, leaves it false.
        QTest::newRow("403 email_unverified")
            << FakeReply::error("Bitte E-Mail bestätigen", 403, {{"reason", "email_unverified"}}) << true;
        QTest::newRow("403 other reason")
            << FakeReply::error("Bitte E-Mail bestätigen", 403, {{"reason", "x"}}) << false;
        QTest::newRow("422 email_unverified")
            << FakeReply::error("Bitte E-Mail bestätigen", 422, {{"reason", "email_unverified"}}) << false;
    }
    void topUpEmailUnverified()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, unverified);
        testing::CoreFixture f;
        f.signIn();
        // The flag starts opposite to the expected outcome, so each row proves the reply set it:
        // from false to true in the first row, from true to false in the others.
        f.tavrel->emailUnverified = !unverified;
        f.backend.on("POST", "billing/topup", reply);
        const auto got = testing::runTask(f.tavrel->topUp("10", "paypal", false));
        QVERIFY(got);
        QCOMPARE(*got, std::optional<QString>());
        QCOMPARE(f.tavrel->emailUnverified, unverified);
        // Every row is a failure, so the message goes into `orderError` whatever the reason.
        QCOMPARE(f.tavrel->orderError, std::optional<QString>(QStringLiteral("Bitte E-Mail bestätigen")));
    }

    void topUpWithoutConsentSendsNoConsentField()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", "billing/topup", FakeReply::success({{"checkout_url", "https://pay/1"}}));
        f.tavrel->orderError = QStringLiteral("vorher");
        const auto got = testing::runTask(f.tavrel->topUp("10", "card", false));
        QVERIFY(got);
        QCOMPARE(*got, std::optional<QString>(QStringLiteral("https://pay/1")));
        // Without consent, `withdrawal_consent` is left out of the form entirely rather than sent
        // as "false".
        QCOMPARE(f.backend.last("POST", "billing/topup").formNames(), (QStringList{"amount", "method"}));
        // A success never clears the last error text.
        QCOMPARE(f.tavrel->orderError, std::optional<QString>(QStringLiteral("vorher")));
    }

    void voucherBalanceMustBeText()
    {
        testing::CoreFixture f;
        f.signIn();
        f.tavrel->orderError = QStringLiteral("alt");
        // The balance comes as the number 22.5 instead of text, so the voucher result is empty.
        f.backend.on("POST", "billing/voucher/redeem", FakeReply::success({{"balance", 22.5}}));
        const auto got = testing::runTask(f.tavrel->redeemVoucher("X"));
        QVERIFY(got);
        QCOMPARE(*got, std::optional<QString>());
        // That refusal also clears the old text "alt", leaving `orderError` empty rather than
        // holding a message.
        QCOMPARE(f.tavrel->orderError, std::optional<QString>());
    }

    void affiliateMoneyParsing_data()
    {
        QTest::addColumn<Json>("data");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("money");
        // A missing money key succeeds with 0.0, unlike the profile read, where it fails. Text
        // with a comma also gives 0.0. A JSON number fails and keeps the old 9.0.
        QTest::newRow("no money") << Json{{"link", "l"}} << true << 0.0;
        QTest::newRow("comma") << Json{{"money", "3,5"}} << true << 0.0;
        QTest::newRow("a number") << Json{{"money", 3.5}} << false << 9.0;
    }
    void affiliateMoneyParsing()
    {
        QFETCH(Json, data);
        QFETCH(bool, ok);
        QFETCH(double, money);
        testing::CoreFixture f;
        f.signIn();
        f.tavrel->affiliateLinkMoney = 9.0;
        f.backend.on("GET", "affiliate", FakeReply::success(data));
        QCOMPARE(testing::runTask(f.tavrel->getAffiliateData()), std::optional<bool>(ok));
        QCOMPARE(f.tavrel->affiliateLinkMoney.value(), money);
    }
};

// `QTEST_MAIN` supplies `main`: it creates the application object and runs each private slot, once
// per data row for the slots that have a `_data` function.
QTEST_MAIN(TestAccountOps)
#include "test_account_ops.moc"
