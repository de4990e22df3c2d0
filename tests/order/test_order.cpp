// The order screen: tabs, package cards, the three forms and what happens
// after an order, driven through the widgets against the fake backend.
#include "support/wait_bound.h"
#include "shell_fixture.h"

#include "demo_account.h"
#include "demo_routes.h"

#include "models/product.h"
#include "screens/dashboard/components/withdrawal_consent_checkbox.h"
#include "screens/dashboard/order/components/order_form.h"
#include "screens/dashboard/order/components/package_card.h"
#include "screens/dashboard/order/game_server_order_screen.h"
#include "screens/dashboard/order/kvm_order_screen.h"
#include "screens/dashboard/order/paperless_order_screen.h"
#include "screens/dashboard/order/server_order_screen.h"
#include "settings.h"
#include "ui/flat_app_bar.h"
#include "ui/input_field.h"
#include "ui/validated_field.h"
#include "widget/app_dropdown.h"
#include "widget/tap_area.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>

using json = nlohmann::ordered_json;
using shell::Fixture;
using testing::FakeReply;

namespace {

// Reads the text of the label with this object name in the most recently opened dialog. It gives
// an empty string while no dialog or no such label exists, so QTRY_COMPARE can poll it until the
// expected alert shows up.
QString alertText(const char *name)
{
    const auto open = ui::openDialogs();
    auto *l = open.isEmpty() ? nullptr : open.last()->widget()->findChild<QLabel *>(QLatin1String(name));
    return l ? l->text() : QString();
}

// Same lookup as alertText, but for a button in the newest dialog; nullptr when there is no dialog
// or no button of that name.
QPushButton *alertButton(const char *name)
{
    const auto open = ui::openDialogs();
    return open.isEmpty() ? nullptr : open.last()->widget()->findChild<QPushButton *>(QLatin1String(name));
}

// Reads the label "toastText" inside the overlay named "toast". An empty string means no toast is
// showing, which the KVM tests use to prove that an automatic choice stayed silent.
QString toastText()
{
    QWidget *t = shell::overlay("toast");
    auto *l = t ? t->findChild<QLabel *>(QStringLiteral("toastText")) : nullptr;
    return l ? l->text() : QString();
}

// Closes every open dialog so that the next alertText reads the next alert and not a leftover one;
// tests call it between two orders on the same form.
void closeAlerts()
{
    for (const ui::Dialog &d : ui::openDialogs())
        d->close();
}

// A screen below the order screen, then the order screen as the menu opens it.
ServerOrderScreen *openOrder(QWidget **below = nullptr)
{
    // A plain label is pushed first so that leaving the order screen has somewhere to return to;
    // tests compare shell::current() against it.
    auto *base = new QLabel(QStringLiteral("Dashboard"));
    base->setObjectName(QStringLiteral("below"));
    ui::Navigator::instance().pushScreen(base);
    if (below)
        *below = base;
    // Gives nullptr when the menu destination cannot be pushed; callers check the result with
    // QVERIFY.
    if (!pushDestination(Destination::order))
        return nullptr;
    // Settles pending events before reading the current screen; the cast yields nullptr if the top
    // screen is not a ServerOrderScreen.
    Fixture::settle();
    return qobject_cast<ServerOrderScreen *>(shell::current());
}

// Returns the screen's current form as T once its catalogue request has finished. Any state other
// than loading counts as finished, so an unavailable form is returned too. It gives nullptr on a
// wrong form type or when the wait exceeds testing::kWaitMs.
template<typename T>
T *loadedForm(ServerOrderScreen *screen)
{
    T *form = screen ? qobject_cast<T *>(screen->form()) : nullptr;
    if (!form || !QTest::qWaitFor([form] { return form->state() != OrderForm::State::loading; }, testing::kWaitMs))
        return nullptr;
    Fixture::settle();
    return form;
}

// Types text into the edit as real key events, so validators, input masks and length limits act as
// they would for a user. Focus comes first so the keys reach this edit.
void type(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    // Key by key; characters beyond ASCII as the text of a key event.
    for (const QChar c : text) {
        // ASCII characters go through keyClick; anything else, such as the ü in "müller", is sent
        // as the text of a key event with Key_unknown, because it has no Latin-1 key to click.
        if (c.unicode() < 128)
            QTest::keyClick(edit, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Taps the consent row the way a user would. A tap toggles it: kvmSendsItsFieldsInOrder taps once
// more after a refused order and then gets the missing-consent alert.
void giveConsent(WithdrawalConsentCheckbox *consent) { consent->row()->tap(); }

// Clicks the form's order button. Forms in the unavailable state have no button, so it is only
// called on loaded forms.
void order(OrderForm *form) { QTest::mouseClick(form->orderButton(), Qt::LeftButton); }

// Picks an entry as the user does (the drop-down reports user choices only).
void choose(AppDropdown *dropdown, const QString &value)
{
    // Looks the value up in each entry's UserRole data. Setting the index alone does not emit
    // activated, which Qt reserves for user choices, so the signal is emitted by hand after it.
    for (int i = 0; i < dropdown->count(); ++i) {
        if (dropdown->itemData(i, Qt::UserRole).toString() == value) {
            dropdown->setCurrentIndex(i);
            emit dropdown->activated(i);
            return;
        }
    }
    // Fails the running test and names the value that no entry carries.
    QFAIL(qPrintable(QStringLiteral("no entry ") + value));
}

// Reads the enabled flag from the drop-down's QStandardItemModel, which is where disabled entries
// are marked; gives false if the model is of another kind.
bool entryEnabled(AppDropdown *dropdown, int row)
{
    auto *model = qobject_cast<QStandardItemModel *>(dropdown->model());
    return model && model->item(row)->isEnabled();
}

// Mixes value types on purpose: ids and disk sizes come as numbers or text, prices as text or
// number. Host "fsn" has a data centre name and city ("RZ Falkenstein, Falkenstein"), "nbg" has an
// empty city and falls back to its display name, and "raw" shows its bare name. Of the images,
// "big" needs 25 GB, more than package 1's 20, and "odd" has a non-whole minimum. The mixed-case
// os of "win" still brings up the password section.
json kvmCatalogue()
{
    return {
        {"packages", json::array({{{"id", 1}, {"name", "KVM S"}, {"cpu", 1}, {"memory_mb", 2048}, {"disk_gb", 20},
                                   {"price", "4.99"}},
                                  {{"id", "2"}, {"name", "KVM L"}, {"cpu", 4}, {"memory_mb", 8192}, {"disk_gb", "40"},
                                   {"price", 9.5}}})},
        {"host_types",
         json::array({{{"name", "fsn"},
                       {"displayname", "Falkenstein Host"},
                       {"datacenter", {{"displayname", "RZ Falkenstein"}, {"city", "Falkenstein"}}}},
                      {{"name", "nbg"}, {"displayname", "Nürnberg"}, {"datacenter", {{"city", ""}}}},
                      {{"name", "raw"}}})},
        {"images", json::array({{{"slug", "big"}, {"name", "Big OS"}, {"min_disk_gb", 25}, {"os", "linux"}},
                                {{"slug", "deb"}, {"name", "Debian"}, {"min_disk_gb", "10"}, {"os", "linux"}},
                                {{"slug", "win"}, {"name", "Windows Server"}, {"min_disk_gb", 20}, {"os", "WinDows"}},
                                {{"slug", "odd"}, {"name", "Odd"}, {"min_disk_gb", "99.5"}, {"os", "linux"}}})},
    };
}

// Package 6 has no storage quota, so its card shows "? GB Speicher", and its price uses a decimal
// comma. The surcharge comes as the text "2", which the form shows as 2.00€.
json paperlessCatalogue()
{
    return {{"packages", json::array({{{"id", 5}, {"name", "Start"}, {"storage_quota_gb", 10}, {"price", "9.5"}},
                                      {{"id", 6}, {"name", "Pro"}, {"price", "9,5"}}})},
            {"custom_domain_surcharge", "2"}};
}

// One variable for each case the settings section must handle. VERSION's default matches an option
// without a label, and MODE's default matches no option. DIFF has neither description nor default.
// One variable has no key, MOTD is plain text, SEED has an empty option list, and PLAYERS has a
// numeric default. Valheim has no figures, no egg and no variables.
json gameCatalogue()
{
    return {{"packages",
             json::array({
                 {{"id", 1},
                  {"name", "Minecraft"},
                  {"memory_mb", 4096},
                  {"disk_mb", 10240},
                  {"cpu_percent", 200},
                  {"price", "7.50"},
                  {"egg", "Minecraft"},
                  {"customer_configurable_variables",
                   json::array({
                       {{"key", "VERSION"}, {"description", "Version"}, {"value", "1.20"},
                        {"options", json::array({{{"value", "1.21"}, {"label", "Neu"}}, {{"value", "1.20"}}})}},
                       // A default that no option offers.
                       {{"key", "MODE"}, {"description", "Modus"}, {"value", "weird"},
                        {"options", json::array({{{"value", "a"}, {"label", "A"}}, {{"value", "b"}, {"label", "B"}}})}},
                       {{"key", "DIFF"}, {"options", json::array({{{"value", "easy"}, {"label", "Leicht"}}, {{"value", "hard"}}})}},
                       {{"description", "Ohne Schlüssel"}, {"value", "x"}},
                       {{"key", "MOTD"}, {"description", "Nachricht"}, {"value", "Hallo"}},
                       {{"key", "SEED"}, {"description", "Seed"}, {"options", json::array()}},
                       {{"key", "PLAYERS"}, {"value", 20}},
                   })}},
                 {{"id", 2}, {"name", "Valheim"}, {"price", 5}, {"customer_configurable_variables", json::array()}},
             })}};
}

// Signs in and registers replies for the product list and all three catalogues. Tests that need
// another catalogue call off before on for the same path.
struct OrderFixture : Fixture {
    OrderFixture()
    {
        core.signIn();
        // An empty product list; tests count its GETs to tell whether an order reloaded the
        // products.
        backend().on(QStringLiteral("GET"), QStringLiteral("products"), FakeReply::success(json::array()));
        backend().on(QStringLiteral("GET"), QStringLiteral("products/kvm/packages"), FakeReply::success(kvmCatalogue()));
        backend().on(QStringLiteral("GET"), QStringLiteral("products/paperless/packages"),
                     FakeReply::success(paperlessCatalogue()));
        backend().on(QStringLiteral("GET"), QStringLiteral("products/gameserver/packages"),
                     FakeReply::success(gameCatalogue()));
    }
};

// Collects the "envLabel" texts under the settings section, or an empty list when there is no
// section.
QStringList labels(QWidget *section)
{
    QStringList out;
    if (section)
        for (QLabel *l : section->findChildren<QLabel *>(QStringLiteral("envLabel")))
            out << l->text();
    return out;
}

// Finds the setting whose "envKey" property equals the key and returns its text input. Gives
// nullptr when no field has that key or when the field is a drop-down.
ui::InputField *envInput(GameServerOrderScreen *form, const QString &key)
{
    for (QWidget *field : form->settingsSection()->findChildren<QWidget *>(QStringLiteral("envField")))
        if (field->property("envKey").toString() == key)
            return field->findChild<ui::InputField *>(QStringLiteral("envInput"));
    return nullptr;
}

// Like envInput, but returns the field's option drop-down; nullptr for text settings or unknown
// keys.
AppDropdown *envOptions(GameServerOrderScreen *form, const QString &key)
{
    for (QWidget *field : form->settingsSection()->findChildren<QWidget *>(QStringLiteral("envField")))
        if (field->property("envKey").toString() == key)
            return field->findChild<AppDropdown *>(QStringLiteral("envOptions"));
    return nullptr;
}

using Fields = QList<QPair<QString, QString>>;

} // namespace

// Each slot builds its own fixture, so backend replies and request counts never carry over between
// tests; each *_data slot feeds rows to the slot of the same name.
class TestOrder : public QObject {
    Q_OBJECT
private slots:
    // The form's state lives only as long as the form's widget: switching away destroys it, and
    // switching back builds a fresh one.
    void tabsStartEachFormAfresh()
    {
        OrderFixture f;
        QWidget *below = nullptr;
        ServerOrderScreen *screen = openOrder(&below);
        QVERIFY(screen);
        // The first tab, RootServer, is active when the screen opens from the menu.
        QCOMPARE(screen->index(), 0);
        QStringList tabTexts;
        for (QToolButton *tab : screen->tabs())
            tabTexts << tab->text();
        QCOMPARE(tabTexts, QStringList({"RootServer", "Paperless", "GameServer"}));
        QVERIFY(loadedForm<KvmOrderScreen>(screen));
        QCOMPARE(screen->form()->titleBar()->findChild<QLabel *>()->text(), QStringLiteral("RootServer bestellen"));

        // Fills the paperless form and picks the second package so there is something for the
        // later tab switch to discard.
        QTest::mouseClick(screen->tabs()[1], Qt::LeftButton);
        auto *paperless = loadedForm<PaperlessOrderScreen>(screen);
        QVERIFY(paperless);
        type(paperless->subdomainField(), QStringLiteral("firma"));
        paperless->packageCards()[1]->tap();
        // The numeric id 6 in the catalogue comes back as the text "6".
        QCOMPARE(paperless->selectedPackageId(), std::optional<QString>(QStringLiteral("6")));

        QTest::mouseClick(screen->tabs()[2], Qt::LeftButton);
        QVERIFY(loadedForm<GameServerOrderScreen>(screen));
        // After switching to the game tab, no PaperlessOrderScreen is left under the current
        // screen.
        QCOMPARE(shell::current()->findChildren<PaperlessOrderScreen *>().size(), 0);
        QTest::mouseClick(screen->tabs()[1], Qt::LeftButton);
        paperless = loadedForm<PaperlessOrderScreen>(screen);
        QVERIFY(paperless);
        // Two catalogue GETs prove the second visit fetched again; the typed subdomain is gone and
        // the first package is selected again.
        QCOMPARE(f.backend().count("GET", "products/paperless/packages"), 2);
        QCOMPARE(paperless->subdomainField()->text(), QString());
        QCOMPARE(paperless->selectedPackageId(), std::optional<QString>(QStringLiteral("5")));
        QVERIFY(paperless->packageCards()[0]->isSelected());
        // Stores a screenshot of the freshly rebuilt form.
        f.shoot(QStringLiteral("order_paperless"));

        // The form's back button leaves the order screen.
        QTest::mouseClick(paperless->titleBar()->backButton(), Qt::LeftButton);
        // Polled, because the screen below may only become current after the navigation has run
        // through the event loop.
        QTRY_COMPARE(shell::current(), below);
    }

    // The price column holds raw JSON text, parsed in packagePrices. 4.999 rounds to 5.00, while a
    // decimal comma, null, an empty text and a word all show the dash.
    void packagePrices_data()
    {
        QTest::addColumn<QByteArray>("price");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text with point") << QByteArray(R"("9.5")") << "9.50€/Monat";
        QTest::newRow("number") << QByteArray("12") << "12.00€/Monat";
        QTest::newRow("fraction") << QByteArray("4.999") << "5.00€/Monat";
        QTest::newRow("decimal comma") << QByteArray(R"("9,5")") << "–";
        QTest::newRow("none") << QByteArray("null") << "–";
        QTest::newRow("empty text") << QByteArray(R"("")") << "–";
        QTest::newRow("word") << QByteArray(R"("gratis")") << "–";
    }
    void packagePrices()
    {
        QFETCH(QByteArray, price);
        QFETCH(QString, shown);
        // priceText is static, so no card widget is needed to check the formatting.
        QCOMPARE(PackageCard::priceText(json::parse(price.toStdString())), shown);
    }

    void packageCardShowsItsPackage()
    {
        OrderFixture f;
        // Opens the order screen and switches to the third tab inside the argument, so loadedForm
        // waits for the game form.
        auto *form = loadedForm<GameServerOrderScreen>([] {
            ServerOrderScreen *s = openOrder();
            s->selectTab(2);
            return s;
        }());
        QVERIFY(form);
        const auto cards = form->packageCards();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards[0]->name(), QStringLiteral("Minecraft"));
        QCOMPARE(cards[0]->subtitle(), QStringLiteral("4096 MB RAM, 10240 MB Disk, 200% CPU"));
        QCOMPARE(cards[0]->priceLabel(), QStringLiteral("7.50€/Monat"));
        QCOMPARE(cards[0]->badgeText(), QStringLiteral("Minecraft"));
        QVERIFY(cards[0]->isSelected());
        // Valheim has no memory, disk or CPU figures, so each shows "?"; it also has no egg, so
        // its badge is empty.
        QCOMPARE(cards[1]->subtitle(), QStringLiteral("? MB RAM, ? MB Disk, ?% CPU"));
        QCOMPARE(cards[1]->badgeText(), QString());
        QCOMPARE(cards[1]->priceLabel(), QStringLiteral("5.00€/Monat"));
        // A click on the card's box moves the selection, so only one card is selected at a time.
        QTest::mouseClick(cards[1]->box(), Qt::LeftButton);
        QVERIFY(cards[1]->isSelected());
        QVERIFY(!cards[0]->isSelected());
        // Valheim's variable list is empty, so the form builds no settings section for it.
        QVERIFY(!form->settingsSection());
        f.shoot(QStringLiteral("order_gameserver"));
    }

    // Each row breaks one catalogue in a way that must end in the unavailable state. For KVM that
    // is the vmapi flag, missing images, an empty host list or a server error. Both game rows
    // share a games-specific text, and all the others share the "try later" text.
    void unavailableCatalogues_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("reply"); // a data object, or "fail"
        QTest::addColumn<QString>("text");
        const QString later = QStringLiteral("Bestellung derzeit nicht möglich. Bitte versuche es später erneut.");
        const QString noGames = QStringLiteral("Aktuell sind keine bestellbaren GameServer-Pakete verfügbar.");
        json vmapi = kvmCatalogue();
        vmapi["vmapi_unavailable"] = true;
        json noImages = kvmCatalogue();
        noImages.erase("images");
        json noHosts = kvmCatalogue();
        noHosts["host_types"] = json::array();
        QTest::newRow("kvm vmapi") << 0 << "products/kvm/packages" << QByteArray::fromStdString(vmapi.dump()) << later;
        QTest::newRow("kvm no images") << 0 << "products/kvm/packages" << QByteArray::fromStdString(noImages.dump()) << later;
        QTest::newRow("kvm no locations") << 0 << "products/kvm/packages" << QByteArray::fromStdString(noHosts.dump()) << later;
        QTest::newRow("kvm failed") << 0 << "products/kvm/packages" << QByteArray("fail") << later;
        QTest::newRow("paperless failed") << 1 << "products/paperless/packages" << QByteArray("fail") << later;
        QTest::newRow("games failed") << 2 << "products/gameserver/packages" << QByteArray("fail") << noGames;
        QTest::newRow("no games") << 2 << "products/gameserver/packages" << QByteArray(R"({"packages": []})") << noGames;
    }
    void unavailableCatalogues()
    {
        QFETCH(int, tab);
        QFETCH(QString, path);
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        OrderFixture f;
        // Replaces the fixture's good reply for this path; "fail" becomes a 500 error, anything
        // else is parsed as the data object.
        f.backend().off("GET", path);
        f.backend().on("GET", path, reply == "fail" ? FakeReply::error("kaputt", 500)
                                                    : FakeReply::success(json::parse(reply.toStdString())));
        ServerOrderScreen *screen = openOrder();
        QVERIFY(screen);
        screen->selectTab(tab);
        // The enum values are compared as ints so a failure prints readable numbers.
        QTRY_COMPARE(int(screen->form()->state()), int(OrderForm::State::unavailable));
        QCOMPARE(screen->form()->unavailableLabel()->text(), text);
        // An unavailable form offers no order button at all.
        QVERIFY(!screen->form()->orderButton());
        // Readable: every wrapped line fits into the label.
        QLabel *label = screen->form()->unavailableLabel();
        // Settles first so the layout has given the label its final size before it is measured.
        Fixture::settle();
        QVERIFY(label->isVisible());
        const QRect room = label->contentsRect();
        // Computes the box the wrapped, centred text needs inside the label's content width; if
        // the label is lower or narrower than that box, part of the message is cut off.
        const QRect needed = label->fontMetrics().boundingRect(room, Qt::TextWordWrap | Qt::AlignCenter, text);
        QVERIFY2(room.height() >= needed.height(),
                 qPrintable(QStringLiteral("%1 px for %2 px of text").arg(room.height()).arg(needed.height())));
        QVERIFY(room.width() >= needed.width());
    }

    // Rows pin the subdomain rule. One character passes and two are refused. Hyphens may only sit
    // inside, and underscores and umlauts are refused. Text is trimmed and lower-cased before
    // sending. A 31st character never arrives, so 31 typed y give 30. Blanks only trigger the
    // fill-all alert instead of the pattern alert.
    void subdomainRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");  // empty: nothing sent
        QTest::addColumn<QString>("error"); // the alert when nothing was sent
        const QString pattern = PaperlessOrderScreen::kSubdomainInvalid;
        QTest::newRow("one letter") << "a" << "a" << "";
        QTest::newRow("one digit") << "7" << "7" << "";
        QTest::newRow("two characters") << "ab" << "" << pattern;
        QTest::newRow("three") << "abc" << "abc" << "";
        QTest::newRow("inner hyphen") << "a-b" << "a-b" << "";
        QTest::newRow("leading hyphen") << "-abc" << "" << pattern;
        QTest::newRow("trailing hyphen") << "abc-" << "" << pattern;
        QTest::newRow("underscore") << "a_b" << "" << pattern;
        QTest::newRow("umlaut") << "müller" << "" << pattern;
        QTest::newRow("upper case and blanks") << "  Meine-Firma " << "meine-firma" << "";
        QTest::newRow("thirty") << QString(30, QLatin1Char('x')) << QString(30, QLatin1Char('x')) << "";
        QTest::newRow("no 31st character") << QString(31, QLatin1Char('y')) << QString(30, QLatin1Char('y')) << "";
        QTest::newRow("blanks only") << "   " << "" << OrderForm::kFillAll;
    }
    void subdomainRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QString, error);
        OrderFixture f;
        // A 422 with the text "angekommen" lets the test see that a request went out, while the
        // form stays on screen.
        f.backend().on("POST", "products/paperless/order", FakeReply::error("angekommen", 422));
        ServerOrderScreen *screen = openOrder();
        screen->selectTab(1);
        auto *form = loadedForm<PaperlessOrderScreen>(screen);
        QVERIFY(form);
        type(form->subdomainField(), typed);
        giveConsent(form->consent());
        order(form);
        // An empty sent value means the form must refuse locally: the expected alert appears and
        // no POST is counted.
        if (sent.isEmpty()) {
            QTRY_COMPARE(alertText("alertText"), error);
            QCOMPARE(f.backend().count("POST", "products/paperless/order"), 0);
        } else {
            QTRY_COMPARE(alertText("alertText"), QStringLiteral("angekommen"));
            QCOMPARE(f.backend().last("POST", "products/paperless/order").formValue("subdomain"), sent);
        }
        // Both the local refusal and the 422 reply show an alert titled "Fehler".
        QCOMPARE(alertText("alertTitle"), QStringLiteral("Fehler"));
    }

    void paperlessSendsItsFieldsInOrder()
    {
        OrderFixture f;
        f.backend().on("POST", "products/paperless/order", FakeReply::error("angekommen", 422));
        ServerOrderScreen *screen = openOrder();
        screen->selectTab(1);
        auto *form = loadedForm<PaperlessOrderScreen>(screen);
        QVERIFY(form);
        // The suffix after the subdomain field is a dot followed by the configured paperless
        // domain.
        QCOMPARE(form->subdomainSuffix()->text(), QStringLiteral(".") + QString::fromUtf8(settings::kPaperlessDomain));
        QCOMPARE(form->packageCards()[0]->subtitle(), QStringLiteral("10 GB Speicher"));
        QCOMPARE(form->packageCards()[1]->subtitle(), QStringLiteral("? GB Speicher"));
        type(form->subdomainField(), QStringLiteral("firma"));
        giveConsent(form->consent());

        // An own domain of blanks counts as none.
        type(form->customDomainField(), QStringLiteral("   "));
        // A custom domain of only blanks keeps the surcharge row hidden.
        QVERIFY(form->surchargeRow()->isHidden());
        order(form);
        QTRY_COMPARE(f.backend().count("POST", "products/paperless/order"), 1);
        // Only three fields go out: the empty voucher and the blank custom domain are left out of
        // the request.
        QCOMPARE(f.backend().last("POST", "products/paperless/order").formNames(),
                 QStringList({"paperless_package_id", "subdomain", "withdrawal_consent"}));
        // Waits for the button to come back after the 422 reply before the next order; closeAlerts
        // then clears that reply's alert.
        QTRY_VERIFY(form->orderButton()->isEnabled());
        closeAlerts();

        // An own domain asks for the surcharge first.
        form->customDomainField()->clear();
        type(form->customDomainField(), QStringLiteral(" Docs.Firma.de "));
        QVERIFY(!form->surchargeRow()->isHidden());
        // The surcharge "2" from the catalogue appears formatted as 2.00€.
        QCOMPARE(form->surchargeLabel()->text(),
                 QStringLiteral("Ich akzeptiere den monatlichen Aufschlag von 2.00€ für die eigene Domain."));
        // Ordering with a custom domain but without ticking the surcharge box stops with an alert,
        // and the POST count stays at 1.
        order(form);
        QTRY_COMPARE(alertText("alertText"),
                     QStringLiteral("Bitte bestätige den monatlichen Aufschlag von 2.00€ für die eigene Domain."));
        QCOMPARE(f.backend().count("POST", "products/paperless/order"), 1);
        closeAlerts();
        QTest::mouseClick(form->surchargeBox(), Qt::LeftButton);
        type(form->voucherField(), QStringLiteral(" SPAR5 "));
        order(form);
        QTRY_COMPARE(f.backend().count("POST", "products/paperless/order"), 2);
        // The whole form is compared in order: the voucher is trimmed, the custom domain is
        // trimmed and lower-cased, and accept_surcharge follows it.
        const Fields expected{{"paperless_package_id", "5"}, {"subdomain", "firma"}, {"withdrawal_consent", "true"},
                              {"voucher_code", "SPAR5"},     {"custom_domain", "docs.firma.de"},
                              {"accept_surcharge", "true"}};
        QCOMPARE(f.backend().last("POST", "products/paperless/order").form, expected);
    }

    // Without the consent tap, a valid subdomain is not enough: the missing-consent alert shows
    // and nothing is posted.
    void consentIsAsked()
    {
        OrderFixture f;
        ServerOrderScreen *screen = openOrder();
        screen->selectTab(1);
        auto *form = loadedForm<PaperlessOrderScreen>(screen);
        QVERIFY(form);
        type(form->subdomainField(), QStringLiteral("firma"));
        order(form);
        QTRY_COMPARE(alertText("alertText"), OrderForm::kConsentMissing);
        QCOMPARE(f.backend().count("POST", "products/paperless/order"), 0);
    }

    // The reply column is a three-digit status, a space, then the body. In the 409 row the
    // duplicate title wins over the unverified reason in the same body. 403 shows the server's
    // message under its own title, and 422 shows it under "Fehler". An HTML 502 falls back to a
    // fixed text. Only 409 and 200 reload the product list once.
    void orderResults_data()
    {
        QTest::addColumn<QByteArray>("reply"); // status and JSON body
        QTest::addColumn<bool>("ownDomain");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("productLoads");
        const QByteArray unverified = R"({"state":"error","message":"Bitte bestätige deine E-Mail.","data":{"reason":"email_unverified"}})";
        QTest::newRow("duplicate, also unverified") << (QByteArray("409 ") + unverified) << false << "Bereits unterwegs"
                                                    << "Diese Bestellung läuft schon oder wurde gerade angelegt. Schau "
                                                       "in deiner Produktliste nach."
                                                    << 1;
        QTest::newRow("e-mail unverified") << (QByteArray("403 ") + unverified) << false << "E-Mail bestätigen"
                                           << "Bitte bestätige deine E-Mail." << 0;
        QTest::newRow("refused") << QByteArray(R"(422 {"state":"error","message":"Subdomain vergeben"})") << false
                                 << "Fehler" << "Subdomain vergeben" << 0;
        QTest::newRow("no text") << QByteArray("502 <html>") << false << "Fehler"
                                 << "Die Instanz konnte nicht erstellt werden." << 0;
        QTest::newRow("success") << QByteArray(R"(200 {"state":"success","data":{"id":77}})") << false << "Bestellt"
                                 << "Deine Paperless-Instanz wird jetzt eingerichtet." << 1;
        // The order succeeded but the own domain did not: the server's reason is built into the
        // success text.
        QTest::newRow("success, own domain failed")
            << QByteArray(R"(200 {"state":"success","data":{"id":77,"custom_domain":"docs.firma.de","custom_domain_error":"Kein CNAME."}})")
            << true << "Bestellt"
            << "Deine Paperless-Instanz wird jetzt eingerichtet. Die eigene Domain konnte nicht eingerichtet werden: "
               "Kein CNAME. Du kannst sie später in der Instanz unter \"Eigene Domain\" nachtragen."
            << 1;
    }
    void orderResults()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ownDomain);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, productLoads);
        OrderFixture f;
        // For "409 {...}", left(3) gives 409 and mid(4) skips the space, leaving the body.
        const int status = reply.left(3).toInt();
        const QByteArray body = reply.mid(4);
        // An HTML body is served as HTML and everything else as JSON, so the 502 row tests a reply
        // the form cannot parse.
        f.backend().on("POST", "products/paperless/order",
                       body.startsWith('<') ? FakeReply::html(body, status)
                                            : FakeReply::raw(body, "application/json", status));
        ServerOrderScreen *screen = openOrder();
        screen->selectTab(1);
        auto *form = loadedForm<PaperlessOrderScreen>(screen);
        QVERIFY(form);
        type(form->subdomainField(), QStringLiteral("firma"));
        // Only the own-domain row fills the custom domain and ticks the surcharge box, which that
        // order needs before it will send.
        if (ownDomain) {
            type(form->customDomainField(), QStringLiteral("docs.firma.de"));
            QTest::mouseClick(form->surchargeBox(), Qt::LeftButton);
        }
        giveConsent(form->consent());
        // Counts product-list GETs from here on, since opening the screen may already have loaded
        // the list.
        const int loadsBefore = f.backend().count("GET", "products");
        order(form);
        QTRY_COMPARE(alertText("alertTitle"), title);
        QCOMPARE(alertText("alertText"), text);
        // Exactly one dialog, so no result shows two alerts on top of each other.
        QCOMPARE(ui::openDialogs().size(), 1);
        QCOMPARE(f.backend().count("GET", "products") - loadsBefore, productLoads);
        // A refusal keeps what was typed.
        QCOMPARE(form->subdomainField()->text(), QStringLiteral("firma"));
        QVERIFY(form->consent()->value());
    }

    // A success alert does not leave the screen by itself; its confirm button does.
    void successAlertClosesTheOrderScreen()
    {
        OrderFixture f;
        f.backend().on("POST", "products/gameserver/order", FakeReply::success({{"id", 9}}));
        QWidget *below = nullptr;
        ServerOrderScreen *screen = openOrder(&below);
        screen->selectTab(2);
        auto *form = loadedForm<GameServerOrderScreen>(screen);
        QVERIFY(form);
        type(form->nameField(), QStringLiteral("Mein MC"));
        giveConsent(form->consent());
        order(form);
        QTRY_COMPARE(alertText("alertTitle"), QStringLiteral("Bestellt"));
        QCOMPARE(alertText("alertText"), QStringLiteral("Dein GameServer wird jetzt eingerichtet."));
        // The confirm button reads "Okay"; clicking it returns to the screen below and leaves no
        // dialog open.
        QCOMPARE(alertButton("alertConfirm")->text(), QStringLiteral("Okay"));
        QTest::mouseClick(alertButton("alertConfirm"), Qt::LeftButton);
        QTRY_COMPARE(shell::current(), below);
        QVERIFY(ui::openDialogs().isEmpty());
    }

    // An order costs money: Enter in a field places none, only the button does.
    void enterInAFieldPlacesNoOrder_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("path");
        QTest::newRow("root server: voucher") << 0 << "voucher" << "products/kvm/order";
        QTest::newRow("paperless: subdomain") << 1 << "subdomain" << "products/paperless/order";
        QTest::newRow("paperless: voucher") << 1 << "voucher" << "products/paperless/order";
        QTest::newRow("game server: name") << 2 << "name" << "products/gameserver/order";
        QTest::newRow("game server: voucher") << 2 << "voucher" << "products/gameserver/order";
    }
    void enterInAFieldPlacesNoOrder()
    {
        QFETCH(int, tab);
        QFETCH(QString, field);
        QFETCH(QString, path);
        OrderFixture f;
        f.backend().on("POST", path, FakeReply::error("angekommen", 422));
        ServerOrderScreen *screen = openOrder();
        screen->selectTab(tab);
        OrderForm *form = nullptr;
        QLineEdit *edit = nullptr;
        if (tab == 0) {
            auto *kvm = loadedForm<KvmOrderScreen>(screen);
            QVERIFY(kvm);
            form = kvm;
            giveConsent(kvm->consent());
            edit = kvm->voucherField();
        } else if (tab == 1) {
            auto *paperless = loadedForm<PaperlessOrderScreen>(screen);
            QVERIFY(paperless);
            form = paperless;
            giveConsent(paperless->consent());
            // A valid subdomain is typed so that the final button click really sends, proving the
            // form was orderable all along.
            type(paperless->subdomainField(), QStringLiteral("meinedocs"));
            edit = field == QLatin1String("voucher") ? paperless->voucherField() : paperless->subdomainField();
        } else {
            auto *game = loadedForm<GameServerOrderScreen>(screen);
            QVERIFY(game);
            form = game;
            giveConsent(game->consent());
            type(game->nameField(), QStringLiteral("Mein MC"));
            edit = field == QLatin1String("voucher") ? game->voucherField() : game->nameField();
        }
        edit->setFocus();
        // Both the main Return key and the keypad Enter are tried.
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        // The absence of a request cannot be polled for, so a fixed wait gives any stray order
        // time to show up.
        QTest::qWait(100); // only shows that Enter in a field sends nothing
        QCOMPARE(f.backend().count("POST", path), 0);
        QVERIFY(ui::openDialogs().isEmpty());
        // The button still sends exactly one order, so the Enter presses were ignored and did not
        // break the form.
        order(form);
        QTRY_COMPARE(f.backend().count("POST", path), 1);
    }

    void aDoubleClickPlacesOneOrder()
    {
        OrderFixture f;
        // The order reply takes 150 ms and the product reload after it 800 ms, which leaves room
        // to click again while each is running.
        f.backend().on("POST", "products/gameserver/order", FakeReply::success({{"id", 9}}).withDelay(150));
        // The product list reload after the order takes its time.
        f.backend().off("GET", "products");
        f.backend().on("GET", "products", FakeReply::success(json::array()).withDelay(800));
        ServerOrderScreen *screen = openOrder();
        screen->selectTab(2);
        auto *form = loadedForm<GameServerOrderScreen>(screen);
        QVERIFY(form);
        type(form->nameField(), QStringLiteral("Mein MC"));
        giveConsent(form->consent());
        // A double click and then another click, all before the order reply arrives.
        QTest::mouseDClick(form->orderButton(), Qt::LeftButton);
        QTest::mouseClick(form->orderButton(), Qt::LeftButton);
        // The reload has started, so the order reply has arrived.
        QTRY_COMPARE(f.backend().count("GET", "products"), 1);
        // The order is placed; the reload is still under way.
        QVERIFY(ui::openDialogs().isEmpty());
        // While the reload runs, no alert is shown yet and the button stays disabled.
        QVERIFY(!form->orderButton()->isEnabled());
        // A click on the disabled button adds nothing.
        QTest::mouseClick(form->orderButton(), Qt::LeftButton);
        QTRY_COMPARE(alertText("alertTitle"), QStringLiteral("Bestellt"));
        // One POST in total for all four clicks, and after the alert the button shows its normal
        // label again.
        QCOMPARE(f.backend().count("POST", "products/gameserver/order"), 1);
        QCOMPARE(form->orderButton()->text(), QStringLiteral("Jetzt bestellen"));
    }

    void gameSettingsFromTheCatalogue()
    {
        OrderFixture f;
        f.backend().on("POST", "products/gameserver/order", FakeReply::error("angekommen", 422));
        ServerOrderScreen *screen = openOrder();
        screen->selectTab(2);
        auto *form = loadedForm<GameServerOrderScreen>(screen);
        QVERIFY(form);
        QVERIFY(form->settingsSection());
        // The variable without a key has no field; one without a description shows its key.
        QCOMPARE(labels(form->settingsSection()),
                 QStringList({"Version", "Modus", "DIFF", "Nachricht", "Seed", "PLAYERS"}));
        // VERSION's default "1.20" is selected; its option has no label, so the value is shown.
        QCOMPARE(envOptions(form, "VERSION")->currentText(), QStringLiteral("1.20"));
        QCOMPARE(envOptions(form, "VERSION")->itemText(0), QStringLiteral("Neu"));
        // MODE's default "weird" matches no option, so nothing is selected.
        QCOMPARE(envOptions(form, "MODE")->currentIndex(), -1);
        // DIFF has no default, so its first option ("Leicht") is selected.
        QCOMPARE(envOptions(form, "DIFF")->currentText(), QStringLiteral("Leicht"));
        QCOMPARE(envInput(form, "MOTD")->text(), QStringLiteral("Hallo"));
        // SEED's empty option list gives a text field, left empty because it has no default.
        QCOMPARE(envInput(form, "SEED")->text(), QString());
        // The numeric default 20 is shown as text.
        QCOMPARE(envInput(form, "PLAYERS")->text(), QStringLiteral("20"));

        type(form->nameField(), QStringLiteral("  Mein MC "));
        giveConsent(form->consent());
        order(form);
        QTRY_COMPARE(f.backend().count("POST", "products/gameserver/order"), 1);
        // The name is trimmed, and MODE still sends its default "weird" although the drop-down
        // shows nothing. The empty SEED and the empty voucher are left out. Environment fields
        // follow the fixed fields in catalogue order.
        const Fields expected{{"game_server_package_id", "1"}, {"name", "Mein MC"},
                              {"withdrawal_consent", "true"},  {"environment[VERSION]", "1.20"},
                              {"environment[MODE]", "weird"},  {"environment[DIFF]", "easy"},
                              {"environment[MOTD]", "Hallo"},  {"environment[PLAYERS]", "20"}};
        QCOMPARE(f.backend().last("POST", "products/gameserver/order").form, expected);
        QTRY_VERIFY(form->orderButton()->isEnabled());
        closeAlerts();

        // Choices and edits are sent; a cleared text is not.
        choose(envOptions(form, "MODE"), QStringLiteral("b"));
        envInput(form, "MOTD")->clear();
        // The blanks around 42 are trimmed before sending.
        type(envInput(form, "SEED"), QStringLiteral(" 42 "));
        type(form->voucherField(), QStringLiteral("GUT"));
        order(form);
        QTRY_COMPARE(f.backend().count("POST", "products/gameserver/order"), 2);
        // The voucher sits before the environment fields. MOTD is missing because it was cleared,
        // and MODE now carries the chosen "b".
        const Fields changed{{"game_server_package_id", "1"}, {"name", "Mein MC"},
                             {"withdrawal_consent", "true"},  {"voucher_code", "GUT"},
                             {"environment[VERSION]", "1.20"}, {"environment[MODE]", "b"},
                             {"environment[DIFF]", "easy"},    {"environment[SEED]", "42"},
                             {"environment[PLAYERS]", "20"}};
        QCOMPARE(f.backend().last("POST", "products/gameserver/order").form, changed);
        QTRY_VERIFY(form->orderButton()->isEnabled());
        closeAlerts();

        // Tapping the chosen package again starts its settings afresh.
        form->packageCards()[0]->tap();
        QCOMPARE(envInput(form, "MOTD")->text(), QStringLiteral("Hallo"));
        QCOMPARE(envInput(form, "SEED")->text(), QString());
        QCOMPARE(envOptions(form, "MODE")->currentIndex(), -1);
        // Five values are back after the reset: VERSION, MODE, DIFF, MOTD and PLAYERS, the same
        // five as the first order sent.
        QCOMPARE(form->environment().size(), size_t(5));
    }

    void oddGameCatalogueStillOrders()
    {
        OrderFixture f;
        f.backend().on("POST", "products/gameserver/order", FakeReply::error("angekommen", 422));
        // The broken entries: the package "kaputt" is no object, and package 3's variables are no
        // list. Package 4 holds a number, a numeric key, options that are no list, a non-object
        // option, an empty key and a repeated key "A".
        const json catalogue = json::parse(R"({"packages": ["kaputt",
            {"id": 3, "name": "Ohne Einstellungen", "customer_configurable_variables": "keine"},
            {"id": 4, "name": "Seltsam", "customer_configurable_variables": [7, {"key": 12, "value": 1},
                {"key": "A", "options": "abc", "value": "v"},
                {"key": "B", "options": [1, {"value": "x"}]},
                {"key": "", "value": "leer"},
                {"key": "A", "value": "doppelt"}]}]})");
        f.backend().off("GET", "products/gameserver/packages");
        f.backend().on("GET", "products/gameserver/packages", FakeReply::success(catalogue));
        ServerOrderScreen *screen = openOrder();
        screen->selectTab(2);
        auto *form = loadedForm<GameServerOrderScreen>(screen);
        QVERIFY(form);
        // The text entry is skipped, leaving two cards.
        QCOMPARE(form->packageCards().size(), 2);
        // Package 3 is selected first, and its non-list variables give no settings section.
        QVERIFY(!form->settingsSection());
        form->packageCards()[1]->tap();
        // Of package 4's variables only A and B get a field, each once.
        QCOMPARE(labels(form->settingsSection()), QStringList({"A", "B"}));
        QCOMPARE(envInput(form, "A")->text(), QStringLiteral("v"));
        // Of B's two options only the object with a value is kept, and it is selected.
        QCOMPARE(envOptions(form, "B")->count(), 1);
        QCOMPARE(envOptions(form, "B")->currentText(), QStringLiteral("x"));
        type(form->nameField(), QStringLiteral("Test"));
        giveConsent(form->consent());
        order(form);
        QTRY_COMPARE(f.backend().count("POST", "products/gameserver/order"), 1);
        const auto sent = f.backend().last("POST", "products/gameserver/order");
        // The sent names are fixed, with B before A; only B's value is checked.
        QCOMPARE(sent.formNames(), QStringList({"game_server_package_id", "name", "withdrawal_consent",
                                                "environment[B]", "environment[A]"}));
        QCOMPARE(sent.formValue("environment[B]"), QStringLiteral("x"));
    }

    void gameServerNameIsRequired()
    {
        OrderFixture f;
        ServerOrderScreen *screen = openOrder();
        screen->selectTab(2);
        auto *form = loadedForm<GameServerOrderScreen>(screen);
        QVERIFY(form);
        // A name of only blanks counts as empty and triggers the fill-all alert instead of a
        // request.
        type(form->nameField(), QStringLiteral("   "));
        giveConsent(form->consent());
        order(form);
        QTRY_COMPARE(alertText("alertText"), OrderForm::kFillAll);
        QCOMPARE(f.backend().count("POST", "products/gameserver/order"), 0);
    }

    void kvmKeepsTheSystemFitting()
    {
        OrderFixture f;
        ServerOrderScreen *screen = openOrder();
        auto *form = loadedForm<KvmOrderScreen>(screen);
        QVERIFY(form);
        // The data centre name and city are joined; nbg's empty city falls back to its display
        // name, and raw shows its bare name.
        QCOMPARE(form->locationDropdown()->itemText(0), QStringLiteral("RZ Falkenstein, Falkenstein"));
        QCOMPARE(form->locationDropdown()->itemText(1), QStringLiteral("Nürnberg"));
        QCOMPARE(form->locationDropdown()->itemText(2), QStringLiteral("raw"));
        // The subtitle is built from cpu, memory_mb and disk_gb.
        QCOMPARE(form->packageCards()[0]->subtitle(), QStringLiteral("1 vCPU, 2048 MB RAM, 20 GB Disk"));
        // 20 GB: the first image needs 25, so the next that fits is taken, silently.
        QCOMPARE(form->selectedPackageId(), std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(form->selectedImageSlug(), std::optional<QString>(QStringLiteral("deb")));
        QCOMPARE(toastText(), QString());
        AppDropdown *os = form->osDropdown();
        // A disabled entry names the space it needs in its label.
        QCOMPARE(os->itemText(0), QStringLiteral("Big OS (mind. 25 GB Speicher)"));
        QVERIFY(!entryEnabled(os, 0));
        QCOMPARE(os->itemText(1), QStringLiteral("Debian"));
        QCOMPARE(os->itemText(2), QStringLiteral("Windows Server")); // 20 GB needed, 20 GB there
        QVERIFY(entryEnabled(os, 2));
        QCOMPARE(os->itemText(3), QStringLiteral("Odd")); // "99.5" is no minimum
        QCOMPARE(os->currentText(), QStringLiteral("Debian"));
        QVERIFY(form->passwordSection()->isHidden());

        // Package 2's "40" counts as 40 GB. Debian stays selected, since only an image that no
        // longer fits is replaced.
        form->packageCards()[1]->tap();
        QCOMPARE(form->selectedImageSlug(), std::optional<QString>(QStringLiteral("deb")));
        QCOMPARE(toastText(), QString());
        choose(form->osDropdown(), QStringLiteral("big"));
        // With 40 GB, Big OS fits, so its label loses the space note.
        QCOMPARE(form->osDropdown()->itemText(0), QStringLiteral("Big OS"));
        // Back on 20 GB, Big OS no longer fits. The form switches to Debian and says so in a toast
        // naming both systems.
        form->packageCards()[0]->tap();
        QCOMPARE(form->selectedImageSlug(), std::optional<QString>(QStringLiteral("deb")));
        QCOMPARE(toastText(), QStringLiteral("Betriebssystem auf Debian geändert, das gewählte Paket hat zu "
                                                 "wenig Speicher für Big OS."));
        QCOMPARE(form->osDropdown()->currentText(), QStringLiteral("Debian"));
    }

    // The minimum counts only as a whole number or a text holding one; the
    // package's 20 GB then fit or don't.
    void kvmMinimumIsAWholeNumber_data()
    {
        // With package 1's 20 GB: 30 or "30" block Big OS. " 20 " is trimmed and fits exactly.
        // 30.0, "30.0", "3e1", null and true are not whole numbers, so they count as no minimum
        // and Big OS fits.
        QTest::addColumn<QString>("minimum"); // JSON
        QTest::addColumn<bool>("fits");
        QTest::newRow("30") << "30" << false;
        QTest::newRow("30 as text") << "\"30\"" << false;
        QTest::newRow("20 as text with blanks") << "\" 20 \"" << true;
        QTest::newRow("30.0") << "30.0" << true;
        QTest::newRow("30.0 as text") << "\"30.0\"" << true;
        QTest::newRow("3e1 as text") << "\"3e1\"" << true;
        QTest::newRow("null") << "null" << true;
        QTest::newRow("true") << "true" << true;
    }
    void kvmMinimumIsAWholeNumber()
    {
        QFETCH(QString, minimum);
        QFETCH(bool, fits);
        OrderFixture f;
        json catalogue = kvmCatalogue();
        // Only two images: Big OS with the minimum under test, and Debian without any minimum.
        catalogue["images"] = json::array({{{"slug", "big"}, {"name", "Big OS"}, {"min_disk_gb", json::parse(minimum.toStdString())}, {"os", "linux"}},
                                           {{"slug", "deb"}, {"name", "Debian"}, {"os", "linux"}}});
        f.backend().off("GET", "products/kvm/packages");
        f.backend().on("GET", "products/kvm/packages", FakeReply::success(catalogue));
        auto *form = loadedForm<KvmOrderScreen>(openOrder());
        QVERIFY(form);
        QCOMPARE(form->selectedPackageId(), std::optional<QString>(QStringLiteral("1"))); // 20 GB
        QCOMPARE(entryEnabled(form->osDropdown(), 0), fits);
        // When Big OS fits it is taken, being first; otherwise Debian is.
        QCOMPARE(form->selectedImageSlug(), std::optional<QString>(fits ? QStringLiteral("big") : QStringLiteral("deb")));
    }

    void kvmWithNothingFitting()
    {
        OrderFixture f;
        json catalogue = kvmCatalogue();
        // The only image needs 30 GB. Package 2 gets exactly 30, so it fits there and nowhere
        // else.
        catalogue["images"] = json::array({{{"slug", "big"}, {"name", "Big OS"}, {"min_disk_gb", 30}, {"os", "linux"}}});
        catalogue["packages"][1]["disk_gb"] = 30;
        f.backend().off("GET", "products/kvm/packages");
        f.backend().on("GET", "products/kvm/packages", FakeReply::success(catalogue));
        auto *form = loadedForm<KvmOrderScreen>(openOrder());
        QVERIFY(form);
        // On package 1 nothing fits, so no image is selected and the drop-down shows nothing.
        QVERIFY(!form->selectedImageSlug());
        QCOMPARE(form->osDropdown()->currentIndex(), -1);
        giveConsent(form->consent());
        order(form);
        // Ordering without a fitting system gives an alert that asks for a larger package, instead
        // of a request.
        QTRY_COMPARE(alertText("alertText"), QStringLiteral("Kein Betriebssystem passt zum gewählten Paket, wähle ein "
                                                            "Paket mit mehr Speicher."));
        closeAlerts();
        // Picking Big OS on package 2 and then returning to package 1 clears the choice, and the
        // toast says nothing fitting was found.
        form->packageCards()[1]->tap();
        choose(form->osDropdown(), QStringLiteral("big"));
        form->packageCards()[0]->tap();
        QCOMPARE(toastText(), QStringLiteral("Betriebssystem auf nichts Passendes geändert, das gewählte Paket "
                                                 "hat zu wenig Speicher für Big OS."));
        QCOMPARE(form->osDropdown()->currentIndex(), -1);
        // No KVM order was posted at any point.
        QCOMPARE(f.backend().count("POST", "products/kvm/order"), 0);
    }

    void windowsPasswordRule_data()
    {
        // Rows pin the password rule: at least eight characters, blanks included, with an ASCII
        // upper-case letter, an ASCII lower-case letter and a digit. Umlauts are allowed but fill
        // none of the three, and any line break refuses the password.
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("eight, all three") << "Abcdefg1" << true;
        QTest::newRow("blanks count") << " Abcde1 " << true;
        QTest::newRow("seven") << "Abcdef1" << false;
        QTest::newRow("no upper case") << "abcdefg1" << false;
        QTest::newRow("no lower case") << "ABCDEFG1" << false;
        QTest::newRow("no digit") << "Abcdefgh" << false;
        QTest::newRow("umlauts are no letters here") << "ÄÖÜäöüß1" << false;
        QTest::newRow("umlauts are no lower case") << "Aä1äääää" << false;
        // Eight characters: A, a and 1 meet the three needs, and the umlauts only fill the length.
        QTest::newRow("umlauts with the three") << "Aa1ääääö" << true;
        QTest::newRow("line break") << "Abcdefg1\n" << false;
        QTest::newRow("inner line break") << "Abcd\nefg1" << false;
    }
    void windowsPasswordRule()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        // The rule is static, so it is checked without a form.
        QCOMPARE(KvmOrderScreen::isValidWindowsPassword(password), accepted);
    }

    void kvmSendsItsFieldsInOrder()
    {
        OrderFixture f;
        f.backend().on("POST", "products/kvm/order", FakeReply::error("angekommen", 422));
        auto *form = loadedForm<KvmOrderScreen>(openOrder());
        QVERIFY(form);
        // Picks the second location so the sent hostsystem differs from the default.
        choose(form->locationDropdown(), QStringLiteral("nbg"));
        type(form->voucherField(), QStringLiteral(" KVM5 "));
        giveConsent(form->consent());
        order(form);
        QTRY_COMPARE(f.backend().count("POST", "products/kvm/order"), 1);
        // Field order for Linux: package, host, os, consent, then the trimmed voucher.
        const Fields linuxFields{{"kvm_package_id", "1"}, {"hostsystem", "nbg"},  {"os", "deb"},
                           {"withdrawal_consent", "true"}, {"voucher_code", "KVM5"}};
        QCOMPARE(f.backend().last("POST", "products/kvm/order").form, linuxFields);
        QTRY_VERIFY(form->orderButton()->isEnabled());
        closeAlerts();

        // Windows asks for the password, checked only after the consent.
        giveConsent(form->consent());
        choose(form->osDropdown(), QStringLiteral("win"));
        QVERIFY(!form->passwordSection()->isHidden());
        type(form->passwordField()->edit(), QStringLiteral("kurz"));
        // The password is typed into a masked edit.
        QCOMPARE(form->passwordField()->edit()->echoMode(), QLineEdit::Password);
        f.shoot(QStringLiteral("order_kvm_windows"));
        order(form);
        QTRY_COMPARE(alertText("alertText"), OrderForm::kConsentMissing);
        closeAlerts();
        giveConsent(form->consent());
        order(form);
        // With consent back, the four-letter password fails the Windows rule.
        QTRY_COMPARE(alertText("alertText"), KvmOrderScreen::kPasswordInvalid);
        closeAlerts();
        form->passwordField()->edit()->clear();
        type(form->passwordField()->edit(), QStringLiteral(" Geheim12 "));
        order(form);
        QTRY_COMPARE(f.backend().count("POST", "products/kvm/order"), 2);
        QCOMPARE(f.backend().last("POST", "products/kvm/order").formNames(),
                 QStringList({"kvm_package_id", "hostsystem", "os", "password", "withdrawal_consent", "voucher_code"}));
        // The password is sent as typed, blanks included, unlike the trimmed voucher, and it comes
        // between os and consent.
        QCOMPARE(f.backend().last("POST", "products/kvm/order").formValue("password"), QStringLiteral(" Geheim12 "));
        QTRY_VERIFY(form->orderButton()->isEnabled());
        closeAlerts();

        // Back to Linux: the password stays typed but is not sent.
        choose(form->osDropdown(), QStringLiteral("deb"));
        QVERIFY(form->passwordSection()->isHidden());
        order(form);
        QTRY_COMPARE(f.backend().count("POST", "products/kvm/order"), 3);
        // A password typed for Windows is not sent once Linux is chosen, but it stays in the
        // field.
        QVERIFY(!f.backend().last("POST", "products/kvm/order").hasFormField("password"));
        QCOMPARE(form->passwordField()->text(), QStringLiteral(" Geheim12 "));
    }

    void demoBackendTakesOrders()
    {
        // A larger window and the demo backend replace the fake catalogues, checking that the
        // forms work with its data.
        Fixture f(1100, 860);
        demo::install(f.backend());
        f.core.signIn(QString::fromStdString(demo::kToken));
        ServerOrderScreen *screen = openOrder();
        QVERIFY(screen);
        auto *kvm = loadedForm<KvmOrderScreen>(screen);
        QVERIFY(kvm);
        QCOMPARE(int(kvm->state()), int(OrderForm::State::form));
        // The demo catalogue offers at least three KVM packages.
        QVERIFY(kvm->packageCards().size() >= 3);
        f.shoot(QStringLiteral("order_kvm_demo"));

        screen->selectTab(1);
        auto *paperless = loadedForm<PaperlessOrderScreen>(screen);
        QVERIFY(paperless);
        type(paperless->subdomainField(), QStringLiteral("belege"));
        giveConsent(paperless->consent());
        order(paperless);
        // The demo backend answers a paperless order as a duplicate.
        QTRY_COMPARE(alertText("alertTitle"), QStringLiteral("Bereits unterwegs"));
        closeAlerts();

        screen->selectTab(2);
        auto *game = loadedForm<GameServerOrderScreen>(screen);
        QVERIFY(game);
        type(game->nameField(), QStringLiteral("Freitagsrunde"));
        giveConsent(game->consent());
        order(game);
        QTRY_COMPARE(alertText("alertTitle"), QStringLiteral("Bestellt"));
        bool listed = false;
        // The product list reloaded after the game server order contains the new server by name.
        for (const Produkt &p : f.tavrel()->products.value())
            listed = listed || p.name == QStringLiteral("Freitagsrunde");
        QVERIFY(listed);
    }
};

// Creates the application and runs every private slot of TestOrder, each data-driven slot once for
// each row.
QTEST_MAIN(TestOrder)
#include "test_order.moc"
