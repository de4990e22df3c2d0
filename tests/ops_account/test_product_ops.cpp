// Product list, current product, renewal, package catalogues and the three
// orders against the fake backend.

#include "support/wait_bound.h"
#include "support/op_table.h"
#include "support/sample_payloads.h"

#include "platform/key_value_store.h"

using namespace optable;
using api::Json;

namespace {

// Tests how Tavrel fetches the product list and a single product, renews a product, loads package
// catalogues and places the three kinds of order. It uses the same OpCase table and verifyAll path
// as the account tests, plus data-driven tests for reply parsing. Most tests sign in through the
// fixture first, queue a reply, run the call with testing::runTask and compare the object's
// fields, the recorded request and the key-value entry under Tavrel::kStoreKey. A reply that fails
// to parse saves nothing and keeps earlier values, although fields copied before the failing one
// may already be updated. kProduct refers to the shared sample product payload, which several
// tests copy and then edit.
const Json &kProduct = samples::product;

// One minimal list element: its numeric id must come out as the text "1", and its type string as
// ProductType::gameserver.
const Json kListItem{{"id", 1}, {"name", "A"}, {"type", "gameserver"}, {"status", "active"}, {"price", 3}};

} // namespace

// QtTest class with the same table-plus-focused-tests layout as the account tests; cases() is
// built once as a function-local static.
class TestProductOps : public QObject {
    Q_OBJECT

    static const std::vector<OpCase> &cases()
    {
        static const std::vector<OpCase> all = {
            {.name = "getProducts",
                .method = "GET",
                .path = "products",
                .data = Json::array({kListItem}),
                .call = [](Tavrel *t) { return outcomeOf(t->getProducts()); },
                .check =
                    [](Tavrel *t) {
                        QCOMPARE(t->products.value().size(), 1);
                        QCOMPARE(t->products.value().first().id, QStringLiteral("1"));
                        QCOMPARE(t->products.value().first().type, ProductType::gameserver);
                    },
                .hasResult = false},
            {.name = "getProductData",
                .method = "GET",
                .path = "products/kvm/12",
                .data = kProduct,
                .call = [](Tavrel *t) { return outcomeOf(t->getProductData("12", "kvm")); },
                .check =
                    [](Tavrel *t) {
                        // For the sample payload, the product name and domain name both read "Mein
                        // Server", and the raw status "ACTIVE" maps to ProductStatus::active. The
                        // price 12.5 comes from a text price (see productPrice), and since this is
                        // a kvm product the admin password is copied to kvmRootPassword as well.
                        QCOMPARE(t->productId.value(), QStringLiteral("12"));
                        QCOMPARE(t->productName.value(), QStringLiteral("Mein Server"));
                        QCOMPARE(t->domainName.value(), QStringLiteral("Mein Server"));
                        QCOMPARE(t->expire.value(), QStringLiteral("2027-01-31"));
                        QCOMPARE(t->statusRaw.value(), QStringLiteral("ACTIVE"));
                        QCOMPARE(t->status.value(), ProductStatus::active);
                        QCOMPARE(t->price.value(), 12.5);
                        QCOMPARE(t->manageUrl.value(), QStringLiteral("https://manage.example.org/12"));
                        QCOMPARE(t->productType.value(), ProductType::kvm);
                        QCOMPARE(t->url.value(), QStringLiteral("https://srv.example.org"));
                        QCOMPARE(t->ip.value(), QStringLiteral("192.0.2.7"));
                        QCOMPARE(t->adminUser.value(), QStringLiteral("root"));
                        QCOMPARE(t->adminPassword.value(), QStringLiteral("s3cret"));
                        QCOMPARE(t->kvmRootPassword.value(), QStringLiteral("s3cret"));
                        // The sample suspension has a reason, a last day and 5 days left but no
                        // pending provider, which stays an empty optional.
                        QCOMPARE(t->suspensionReason.value(), std::optional<QString>(QStringLiteral("Unbezahlt")));
                        QCOMPARE(t->suspensionLastDay.value(), std::optional<QString>(QStringLiteral("2027-02-01")));
                        QCOMPARE(t->suspensionDaysLeft.value(), std::optional<int>(5));
                        QCOMPARE(t->suspensionProviderPending.value(), std::optional<QString>());
                    }},
            {.name = "renewService",
                .method = "POST",
                .path = "products/gameserver/7/renew",
                .form = {{"days", "30"}},
                .call = [](Tavrel *t) { return outcomeOf(t->renewService("7", "gameserver", 30)); },
                .errorField = ErrorField::orderError,
                .signedOutClears = true},
            {.name = "getGameServerPackages",
                .method = "GET",
                .path = "products/gameserver/packages",
                .data = {{"packages", Json::array()}},
                .call = [](Tavrel *t) { return outcomeOf(t->getGameServerPackages()); },
                .errorField = ErrorField::orderError},
            {.name = "getKvmPackages",
                .method = "GET",
                .path = "products/kvm/packages",
                .data = {{"packages", Json::array()}},
                .call = [](Tavrel *t) { return outcomeOf(t->getKvmPackages()); },
                .errorField = ErrorField::orderError},
            {.name = "getPaperlessPackages",
                .method = "GET",
                .path = "products/paperless/packages",
                .data = {{"packages", Json::array()}},
                .call = [](Tavrel *t) { return outcomeOf(t->getPaperlessPackages()); },
                .errorField = ErrorField::orderError},
            {.name = "orderGameServer",
                .method = "POST",
                .path = "products/gameserver/order",
                .form = {{"game_server_package_id", "p1"}, {"name", "Mein MC"}, {"withdrawal_consent", "true"},
                    {"voucher_code", "V1"}, {"environment[Z_VERSION]", "1.20"}, {"environment[A_MODE]", "x y"}},
                .data = {{"id", 99}},
                .call =
                    [](Tavrel *t) {
                        // Each environment entry goes out as a field named environment[KEY]; the
                        // expected form lists them in the order passed, Z_VERSION before A_MODE.
                        return outcomeOf(t->orderGameServer(
                            "p1", "Mein MC", {{"Z_VERSION", "1.20"}, {"A_MODE", "x y"}}, "V1", true));
                    },
                .errorField = ErrorField::orderError,
                .signedOutClears = true},
            {.name = "orderKvm",
                .method = "POST",
                .path = "products/kvm/order",
                .form = {{"kvm_package_id", "k1"}, {"hostsystem", "h1"}, {"os", "debian"}, {"password", "pw"},
                    {"withdrawal_consent", "true"}, {"voucher_code", "V"}},
                .data = {{"id", "k-5"}},
                .call =
                    [](Tavrel *t) {
                        // The KVM password is an optional QString argument; when given, it is sent
                        // as password.
                        return outcomeOf(t->orderKvm("k1", "h1", "debian", QStringLiteral("pw"), "V", true));
                    },
                .errorField = ErrorField::orderError,
                .signedOutClears = true},
            {.name = "orderPaperless",
                .method = "POST",
                .path = "products/paperless/order",
                .form = {{"paperless_package_id", "pp"}, {"subdomain", "firma"}, {"withdrawal_consent", "true"},
                    {"custom_domain", "docs.firma.de"}, {"accept_surcharge", "true"}},
                .data = {{"id", 3}, {"custom_domain", "docs.firma.de"}},
                .call =
                    [](Tavrel *t) {
                        // The fourth argument is the surcharge acceptance (compare
                        // orderIdsAsText), and the final true sets withdrawal_consent. The empty
                        // string in between adds no field to the form.
                        return outcomeOf(
                            t->orderPaperless("pp", "firma", QStringLiteral("docs.firma.de"), true, "", true));
                    },
                .errorField = ErrorField::orderError,
                .signedOutClears = true}};
        return all;
    }

private slots:
    // One data row per case under the column op.
    void operations_data() { addRows(cases()); }
    void operations()
    {
        QFETCH(OpCase, op);
        verifyAll(op);
    }

    // size is the expected list length, and saved is whether the list reaches the key-value store.
    // One element that is not an object, or a name that is not a string, rejects the whole list,
    // not only that element.
    void productList_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("size"); // -1: the old list stays
        QTest::addColumn<bool>("saved");
        // Null or object data is not a list, so the old one-element list stays and nothing is
        // saved.
        QTest::newRow("data null") << FakeReply::success(nullptr) << -1 << false;
        QTest::newRow("empty list") << FakeReply::success(Json::array()) << 0 << true;
        QTest::newRow("two products") << FakeReply::success(Json::array({kListItem, kListItem})) << 2 << true;
        QTest::newRow("element not an object") << FakeReply::success(Json::array({kListItem, 5})) << -1 << false;
        QTest::newRow("name not a text") << FakeReply::success(Json::array({kListItem, Json{{"id", 2}, {"name", 7}}}))
                                         << -1 << false;
        QTest::newRow("data an object") << FakeReply::success({{"id", 1}}) << -1 << false;
        QTest::newRow("failure") << FakeReply::error("Nein") << -1 << false;
    }
    void productList()
    {
        QFETCH(FakeReply, reply);
        QFETCH(int, size);
        QFETCH(bool, saved);
        testing::CoreFixture f;
        // The fixture signs in first, so this is not the signed-out case. The preset list with id
        // "alt" shows whether the reply replaced it.
        f.signIn();
        Produkt old;
        old.id = QStringLiteral("alt");
        f.tavrel->products = QList<Produkt>{old};
        f.backend.on("GET", "products", reply);
        // The task yields a value for every row, failure included, so only the list and the store
        // tell the rows apart.
        QVERIFY(testing::runTask(f.tavrel->getProducts()));
        if (size < 0) {
            QCOMPARE(f.tavrel->products.value().size(), 1);
            QCOMPARE(f.tavrel->products.value().first().id, QStringLiteral("alt"));
        } else {
            QCOMPARE(f.tavrel->products.value().size(), size);
        }
        if (saved) {
            // Saving completes only after the task has returned, so presence is polled with
            // QTRY_VERIFY, while absence is checked after a fixed 50 ms wait.
            QTRY_VERIFY(f.plugins.keyValueStore->values.contains(Tavrel::kStoreKey));
        } else {
            QTest::qWait(50); // nothing is saved
            QVERIFY(!f.plugins.keyValueStore->values.contains(Tavrel::kStoreKey));
        }
    }

    // Only a string price parses: "12.50" gives 12.5, and "12,50" still counts as success but
    // yields 0.0. A JSON number or a missing price fails the call and keeps the old 99.0.
    void productPrice_data()
    {
        QTest::addColumn<Json>("price"); // null: left out
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal point") << Json("12.50") << true << 12.5;
        QTest::newRow("decimal comma") << Json("12,50") << true << 0.0;
        QTest::newRow("a JSON number") << Json(12.5) << false << 99.0;
        QTest::newRow("missing") << Json() << false << 99.0;
    }
    // A failing price keeps what was copied before it and saves nothing.
    void productPrice()
    {
        QFETCH(Json, price);
        QFETCH(bool, ok);
        QFETCH(double, value);
        testing::CoreFixture f;
        f.signIn();
        f.tavrel->price = 99.0;
        f.tavrel->manageUrl = QStringLiteral("alt");
        Json data = kProduct;
        data.erase("price");
        if (!price.is_null())
            data["price"] = price;
        f.backend.on("GET", "products/kvm/12", FakeReply::success(data));
        QCOMPARE(testing::runTask(f.tavrel->getProductData("12", "kvm")), std::optional<bool>(ok));
        QCOMPARE(f.tavrel->price.value(), value);
        QCOMPARE(f.tavrel->productId.value(), QStringLiteral("12"));
        QCOMPARE(f.tavrel->productName.value(), QStringLiteral("Mein Server"));
        QCOMPARE(f.tavrel->status.value(), ProductStatus::active);
        // Example of the copy order: id, name and status are updated even when the price fails,
        // but manageUrl still holds "alt" after a failure.
        QCOMPARE(
            f.tavrel->manageUrl.value(), ok ? QStringLiteral("https://manage.example.org/12") : QStringLiteral("alt"));
        if (!ok) {
            QTest::qWait(50); // nothing is saved
            QVERIFY(!f.plugins.keyValueStore->values.contains(Tavrel::kStoreKey));
        } else {
            QTRY_VERIFY(f.plugins.keyValueStore->values.contains(Tavrel::kStoreKey));
        }
    }

    // days_left may be an integer or its decimal text. Non-integer text, or a value beyond the int
    // range such as 4294967297 (2^32 + 1) or the largest unsigned 64-bit value, gives no days but
    // does not fail. A non-string reason, or a suspension that is not an object, fails the whole
    // call.
    void suspension_data()
    {
        QTest::addColumn<Json>("suspension"); // null: left out
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("daysLeft"); // -1: none
        QTest::newRow("number") << Json{{"days_left", 5}} << true << 5;
        QTest::newRow("text") << Json{{"days_left", "5"}} << true << 5;
        QTest::newRow("not an integer") << Json{{"days_left", "bald"}} << true << -1;
        QTest::newRow("beyond 32 bits") << Json{{"days_left", 4294967297LL}} << true << -1;
        QTest::newRow("beyond 64 bits") << Json{{"days_left", 18446744073709551615ULL}} << true << -1;
        QTest::newRow("absent days") << Json{{"reason", "x"}} << true << -1;
        QTest::newRow("no suspension") << Json() << true << -1;
        QTest::newRow("reason a number") << Json{{"reason", 3}, {"days_left", 5}} << false << 9;
        QTest::newRow("not an object") << Json("gesperrt") << false << 9;
    }
    void suspension()
    {
        QFETCH(Json, suspension);
        QFETCH(bool, ok);
        QFETCH(int, daysLeft);
        testing::CoreFixture f;
        f.signIn();
        // The preset values 9 and "alt" show what a failing reply leaves in place.
        f.tavrel->suspensionDaysLeft = 9;
        f.tavrel->suspensionReason = QStringLiteral("alt");
        Json data = kProduct;
        data.erase("suspension");
        if (!suspension.is_null())
            data["suspension"] = suspension;
        f.backend.on("GET", "products/kvm/12", FakeReply::success(data));
        QCOMPARE(testing::runTask(f.tavrel->getProductData("12", "kvm")), std::optional<bool>(ok));
        QCOMPARE(
            f.tavrel->suspensionDaysLeft.value(), daysLeft < 0 ? std::optional<int>() : std::optional<int>(daysLeft));
        // A missing suspension clears the reason as well as the days.
        if (ok && suspension.is_null())
            QCOMPARE(f.tavrel->suspensionReason.value(), std::optional<QString>());
        if (!ok)
            QCOMPARE(f.tavrel->suspensionReason.value(), std::optional<QString>(QStringLiteral("alt")));
    }

    // kvmRootPassword changes only for a kvm product whose reply has admin_password. It is cleared
    // when the product id differs from the current one (11 versus 12), and kept otherwise.
    // adminPassword follows the reply in every row and is empty when the field is absent.
    void kvmRootPassword_data()
    {
        QTest::addColumn<QString>("currentId");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<bool>("withPassword");
        QTest::addColumn<QString>("rootPassword");
        QTest::addColumn<QString>("adminPassword");
        QTest::newRow("kvm sets both") << "12"
                                       << "kvm" << true << "s3cret"
                                       << "s3cret";
        QTest::newRow("gameserver only the admin password") << "12"
                                                            << "gameserver" << true << "alt-root"
                                                            << "s3cret";
        QTest::newRow("same id, no password: kept") << "12"
                                                    << "kvm" << false << "alt-root"
                                                    << "";
        QTest::newRow("other id, no password: cleared") << "11"
                                                        << "kvm" << false << ""
                                                        << "";
        QTest::newRow("other id, gameserver: cleared") << "11"
                                                       << "gameserver" << true << ""
                                                       << "s3cret";
    }
    void kvmRootPassword()
    {
        QFETCH(QString, currentId);
        QFETCH(QString, typeName);
        QFETCH(bool, withPassword);
        QFETCH(QString, rootPassword);
        QFETCH(QString, adminPassword);
        testing::CoreFixture f;
        f.signIn();
        f.tavrel->productId = currentId;
        f.tavrel->kvmRootPassword = QStringLiteral("alt-root");
        Json data = kProduct;
        if (!withPassword)
            data.erase("admin_password");
        // The path carries the row's type name, so gameserver rows hit products/gameserver/12.
        f.backend.on("GET", "products/" + typeName + "/12", FakeReply::success(data));
        QVERIFY(testing::runTask(f.tavrel->getProductData("12", typeName)).value_or(false));
        QCOMPARE(f.tavrel->kvmRootPassword.value(), rootPassword);
        QCOMPARE(f.tavrel->adminPassword.value(), adminPassword);
    }

    void rootPasswordClearedWithoutNetwork_data()
    {
        QTest::addColumn<bool>("checkFails"); // else the product request fails
        QTest::newRow("session check fails") << true;
        QTest::newRow("product request fails") << false;
    }
    // Even when no answer ever arrives, a signed-in object that moves to another product id drops
    // the old root password; a signed-out object changes nothing.
    void rootPasswordClearedWithoutNetwork()
    {
        QFETCH(bool, checkFails);
        testing::CoreFixture f;
        // Separate object aimed at deadBaseUrl, so no request is ever answered.
        Tavrel t(nullptr, deadBaseUrl());
        // With only a token set, the session check is the step that fails.
        // passSessionWithoutRequest instead lets the session pass, so the product request itself
        // fails.
        if (checkFails)
            t.accessToken = QStringLiteral("test-token");
        else
            passSessionWithoutRequest(&t);
        t.productId = QStringLiteral("11");
        t.kvmRootPassword = QStringLiteral("alt-root");
        QVERIFY(!testing::runTask(t.getProductData("12", "kvm")).value_or(true));
        QCOMPARE(t.kvmRootPassword.value(), QString());

        // Signed out: nothing changes.
        Tavrel signedOut(nullptr, deadBaseUrl());
        signedOut.productId = QStringLiteral("11");
        signedOut.kvmRootPassword = QStringLiteral("alt-root");
        QVERIFY(!testing::runTask(signedOut.getProductData("12", "kvm")).value_or(true));
        QCOMPARE(signedOut.kvmRootPassword.value(), QStringLiteral("alt-root"));
    }

    // The id is percent-encoded as a single path segment, so "a/../b" becomes a%2F..%2Fb in the
    // raw path and cannot climb out of products/kvm.
    void idsStayOneSegment()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("GET", "products/kvm/a%2F..%2Fb", FakeReply::success(kProduct));
        QVERIFY(testing::runTask(f.tavrel->getProductData("a/../b", "kvm")).value_or(false));
        QCOMPARE(f.backend.last().rawPath, QStringLiteral("products/kvm/a%2F..%2Fb"));
    }

    // A 409 sets duplicateOrder even when the body is not JSON, and only a 403 whose reason is
    // email_unverified sets emailUnverified. With field errors, the first non-empty field message
    // ("Code abgelaufen") replaces the top-level message, and the empty name list is passed over.
    void orderFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<bool>("unverified");
        QTest::addColumn<QString>("error"); // "" = none
        QTest::newRow("409 JSON") << FakeReply::error("Bestellung läuft schon", 409) << true << false
                                  << "Bestellung läuft schon";
        QTest::newRow("409 not JSON") << FakeReply::html("<p>Conflict</p>", 409) << true << false << "";
        QTest::newRow("403 email_unverified")
            << FakeReply::error("E-Mail bestätigen", 403, {{"reason", "email_unverified"}}) << false << true
            << "E-Mail bestätigen";
        QTest::newRow("403 other") << FakeReply::error("Verboten", 403, {{"reason", "banned"}}) << false << false
                                   << "Verboten";
        QTest::newRow("field errors") << FakeReply::error("Ungültig", 422,
                                             {{"name", Json::array()},
                                                 {"voucher_code", Json::array({"Code abgelaufen"})}})
                                      << false << false << "Code abgelaufen";
        QTest::newRow("not JSON") << FakeReply::html() << false << false << "";
    }
    void orderFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, duplicate);
        QFETCH(bool, unverified);
        QFETCH(QString, error);
        // The same reply is checked against all three order kinds, each with a fresh fixture, so
        // no state carries over between them.
        for (int which = 0; which < 3; ++which) {
            testing::CoreFixture f;
            f.signIn();
            // The flags start at the opposite of the expected value and orderError at "alt", so
            // each must be set or cleared by the failed order itself.
            f.tavrel->duplicateOrder = !duplicate;
            f.tavrel->emailUnverified = !unverified;
            f.tavrel->orderError = QStringLiteral("alt");
            Tavrel *t = f.tavrel.get();
            bool placed = true;
            if (which == 0) {
                f.backend.on("POST", "products/gameserver/order", reply);
                placed = testing::runTask(succeeded(t->orderGameServer("p", "n", {}, "", false))).value_or(true);
            } else if (which == 1) {
                f.backend.on("POST", "products/kvm/order", reply);
                // std::nullopt for the KVM password and for the paperless custom domain leaves
                // those optional arguments unset.
                placed = testing::runTask(succeeded(t->orderKvm("p", "h", "o", std::nullopt, "", false))).value_or(true);
            } else {
                f.backend.on("POST", "products/paperless/order", reply);
                placed =
                    testing::runTask(succeeded(t->orderPaperless("p", "s", std::nullopt, false, "", false))).value_or(true);
            }
            QVERIFY(!placed);
            QCOMPARE(t->duplicateOrder, duplicate);
            QCOMPARE(t->emailUnverified, unverified);
            QCOMPARE(t->orderError, error.isEmpty() ? std::optional<QString>() : std::optional<QString>(error));
        }
    }

    // A placed order stays placed, also when the reply names no id.
    void orderWithoutIdIsPlaced()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", "products/gameserver/order", FakeReply::success());
        f.backend.on("POST", "products/kvm/order", FakeReply::success(Json::object()));
        f.backend.on("POST", "products/paperless/order", FakeReply::success({{"custom_domain_error", "vergeben"}}));
        // The result wraps the order outcome in an outer optional; an engaged inner value means
        // the order was placed, here with an empty id because the reply carried none.
        const auto game = testing::runTask(f.tavrel->orderGameServer("p", "n", {}, "", false));
        QVERIFY(game && *game);
        QCOMPARE(**game, QString());
        const auto kvm = testing::runTask(f.tavrel->orderKvm("p", "h", "o", std::nullopt, "", false));
        QVERIFY(kvm && *kvm);
        QCOMPARE(**kvm, QString());
        const auto paperless = testing::runTask(f.tavrel->orderPaperless("p", "s", std::nullopt, false, "", false));
        QVERIFY(paperless && *paperless);
        // The paperless result always has id, custom_domain and custom_domain_error, with missing
        // ones given as "" or null. A custom-domain error passes through, and the order still
        // counts as placed.
        QVERIFY(**paperless == (Json{{"id", ""}, {"custom_domain", nullptr}, {"custom_domain_error", "vergeben"}}));
    }

    // A numeric id 31 comes back as the text "31". With a custom domain set, the surcharge flag is
    // sent even when it is false.
    void orderIdsAsText()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", "products/paperless/order",
            FakeReply::success({{"id", 31}, {"custom_domain", "d.de"}, {"custom_domain_error", nullptr}}));
        const auto paperless =
            testing::runTask(f.tavrel->orderPaperless("p", "s", QStringLiteral("d.de"), false, "", false));
        QVERIFY(paperless && *paperless);
        QVERIFY(**paperless == (Json{{"id", "31"}, {"custom_domain", "d.de"}, {"custom_domain_error", nullptr}}));
        QCOMPARE(
            f.backend.last("POST", "products/paperless/order").formValue("accept_surcharge"), QStringLiteral("false"));
    }

    // Optional fields are left out rather than sent empty or false: a false withdrawal consent, an
    // empty password, an empty environment and an empty voucher add nothing to the form.
    void optionalOrderFields()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", "products/kvm/order", FakeReply::success({{"id", 1}}));
        f.backend.on("POST", "products/paperless/order", FakeReply::success({{"id", 2}}));
        f.backend.on("POST", "products/gameserver/order", FakeReply::success({{"id", 3}}));
        QVERIFY(
            testing::runTask(succeeded(f.tavrel->orderKvm("k", "h", "o", QStringLiteral(""), " ", false))).value_or(false));
        // The voucher code goes out as given: the screens trim it.
        QCOMPARE(f.backend.last("POST", "products/kvm/order").form,
            (Pairs{{"kvm_package_id", "k"}, {"hostsystem", "h"}, {"os", "o"}, {"voucher_code", " "}}));
        // An empty custom domain also removes accept_surcharge, even though true is passed for it.
        QVERIFY(testing::runTask(succeeded(f.tavrel->orderPaperless("p", "s", QStringLiteral(""), true, "", false)))
                    .value_or(false));
        QCOMPARE(f.backend.last("POST", "products/paperless/order").form,
            (Pairs{{"paperless_package_id", "p"}, {"subdomain", "s"}}));
        QVERIFY(testing::runTask(succeeded(f.tavrel->orderGameServer("g", "n", {}, "", false))).value_or(false));
        QCOMPARE(f.backend.last("POST", "products/gameserver/order").form,
            (Pairs{{"game_server_package_id", "g"}, {"name", "n"}}));
    }

    // The three replies for the same route are served in turn to the three calls below.
    void packagesKeepTheLastError()
    {
        testing::CoreFixture f;
        f.signIn();
        f.tavrel->orderError = QStringLiteral("vorher");
        f.backend.on("GET", "products/kvm/packages", FakeReply::success({{"packages", Json::array()}}));
        f.backend.on("GET", "products/kvm/packages", FakeReply::success());
        f.backend.on("GET", "products/kvm/packages", FakeReply::success(Json::array()));
        const auto loaded = testing::runTask(f.tavrel->getKvmPackages());
        // A packages object counts as loaded and leaves the earlier orderError "vorher" in place.
        QVERIFY(loaded && *loaded);
        QCOMPARE(f.tavrel->orderError, std::optional<QString>(QStringLiteral("vorher")));
        // data absent: none, error text untouched; data of another kind: none and no text.
        const auto absent = testing::runTask(f.tavrel->getKvmPackages());
        QVERIFY(absent && !*absent);
        QCOMPARE(f.tavrel->orderError, std::optional<QString>(QStringLiteral("vorher")));
        const auto list = testing::runTask(f.tavrel->getKvmPackages());
        QVERIFY(list && !*list);
        QCOMPARE(f.tavrel->orderError, std::optional<QString>());
    }

    // For renewals too, a field error on days takes precedence over the top-level message
    // "Fehler".
    void renewalUsesFieldErrors()
    {
        testing::CoreFixture f;
        f.signIn();
        f.backend.on("POST", "products/kvm/3/renew",
            FakeReply::error("Fehler", 422, {{"days", Json::array({"Zu viele Tage"})}}));
        QVERIFY(!testing::runTask(f.tavrel->renewService("3", "kvm", 999)).value_or(true));
        QCOMPARE(f.tavrel->orderError, std::optional<QString>(QStringLiteral("Zu viele Tage")));
    }
};

// Generates main() for this test class; the moc include supplies the meta-object code for the
// Q_OBJECT class defined in this file.
QTEST_MAIN(TestProductOps)
#include "test_product_ops.moc"
