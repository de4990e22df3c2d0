// The account screens: profile and its editing, the e-mail change, security
// and sessions, settings; driven through their widgets against the fake
// backend and the fake plug-ins.
#include "support/painted_text.h"
#include "support/wait_bound.h"
#include "shell_fixture.h"

#include "demo_account.h"
#include "demo_routes.h"

#include "engine/channels.h"
#include "models/auth.h"
#include "models/product.h"
#include "screens/dashboard/account/email_change_screen.h"
#include "screens/dashboard/account/profile_edit_screen.h"
#include "screens/dashboard/account/profile_screen.h"
#include "screens/dashboard/account/security_screen.h"
#include "screens/dashboard/account/settings_screen.h"
#include "ui/controls.h"
#include "ui/elided_label.h"
#include "ui/flat_app_bar.h"
#include "ui/input_field.h"
#include "ui/list_view.h"
#include "ui/row_model.h"
#include "ui/spinner.h"
#include "widget/app_dropdown.h"
#include "widget/info_row.h"
#include "widget/profile_widget.h"
#include "widget/text_field_widget.h"

#include <QCalendarWidget>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>

#include <atomic>
#include <memory>

// Lets FakeReply be a QTest data column, as in emailChangeOpensAtTheServersStep_data.
Q_DECLARE_METATYPE(testing::FakeReply)

using nlohmann::ordered_json;
using shell::Fixture;
using testing::FakeReply;

namespace {

// The navigator is one shared stack for all tests, so each test rebuilds its base with pushRoot.
ui::Navigator &nav() { return ui::Navigator::instance(); }

// A screen below the ones under test, so that going back has somewhere to go.
void pushRoot()
{
    // The object name lets a test check, through shell::currentName, that it is back at the base.
    auto *root = new QLabel(QStringLiteral("root"));
    root->setObjectName(QStringLiteral("root"));
    // replaceAll drops whatever earlier tests left, so depths start at 1 (the root, then 2 with
    // one screen, 3 with two).
    nav().replaceAll(root);
    // Lets the pending events run so the new screen is laid out before it is inspected.
    Fixture::settle();
}

template<typename T>
T *push(T *screen)
{
    // Returns the screen with its own type, so tests call screen-specific members without a cast.
    nav().pushScreen(screen);
    Fixture::settle();
    return screen;
}

QWidget *lastDialog()
{
    // The last of openDialogs is the topmost, which is the one the user would see.
    const auto open = ui::openDialogs();
    // Null when no dialog is open; the text helpers then give an empty string, so a QCOMPARE fails
    // with a message instead of crashing.
    return open.isEmpty() ? nullptr : open.last()->widget();
}

QString lastDialogText(const char *name)
{
    QWidget *d = lastDialog();
    auto *l = d ? d->findChild<QLabel *>(QLatin1String(name)) : nullptr;
    return l ? l->text() : QString();
}

// Title and text are read from labels with these object names in the topmost dialog only; a dialog
// underneath is not looked at.
QString alertTitle() { return lastDialogText("alertTitle"); }
QString alertText() { return lastDialogText("alertText"); }

// Null when there is no dialog or no button of that name; click then fails its QVERIFY.
QPushButton *alertButton(const char *name)
{
    QWidget *d = lastDialog();
    return d ? d->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
}

void click(QAbstractButton *button)
{
    // A failing QVERIFY leaves only this helper, but QTest has already recorded the failure for
    // the test.
    QVERIFY(button);
    QVERIFY(button->isVisible());
    // Clicks the centre like a user would, so hidden or zero-sized buttons can't pass unnoticed.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

template<typename T = QPushButton>
T *button(QWidget *screen, const char *name)
{
    // Null when the name is missing or belongs to another widget type.
    return screen->findChild<T *>(QLatin1String(name));
}

// The labels of the buttons the screen holds.
QStringList buttonTexts(QWidget *screen)
{
    QStringList texts;
    // findChildren searches recursively and includes hidden buttons, so an empty filter on the
    // result shows that a label is offered nowhere on the screen.
    for (const QAbstractButton *b : screen->findChildren<QAbstractButton *>())
        texts << b->text();
    return texts;
}

void retype(QLineEdit *edit, const QString &text)
{
    QVERIFY(edit);
    edit->setFocus();
    // Select all and Delete clear the field through the keyboard, so the field's change handling
    // runs. An empty text then leaves it empty.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // QTest types ASCII only; other text arrives as pasted.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);
}

// The requests of POST profile that carry the profile (not the login name).
int profileSaves(const testing::FakeBackend &backend)
{
    int n = 0;
    // Both request kinds go to the same endpoint, so they are told apart by their fields. A new
    // login name gives one of each: one request with login_username, one with gender.
    for (const auto &r : backend.requests(QStringLiteral("POST"), QStringLiteral("profile")))
        n += r.hasFormField(QStringLiteral("gender")) ? 1 : 0;
    return n;
}

int loginNameSaves(const testing::FakeBackend &backend)
{
    int n = 0;
    for (const auto &r : backend.requests(QStringLiteral("POST"), QStringLiteral("profile")))
        n += r.hasFormField(QStringLiteral("login_username")) ? 1 : 0;
    return n;
}

// The profile screen, then the edit screen once its form shows.
ProfileEditScreen *openEditor(Fixture &f)
{
    pushRoot();
    auto *profile = push(new ProfileScreen);
    // The editor loads the profile on its own; counting GETs before the click lets the wait below
    // tell its load from earlier ones.
    const int loads = f.backend().count(QStringLiteral("GET"), QStringLiteral("profile"));
    QTest::mouseClick(button(profile, "editProfileButton"), Qt::LeftButton);
    // The click pushes the editor; anything else on top means the editor did not open.
    auto *edit = qobject_cast<ProfileEditScreen *>(shell::current());
    if (!edit)
        return nullptr;
    // Waits for both the new load and the visible save button, which shows only once the form has
    // been filled.
    if (!QTest::qWaitFor(
            [&] {
                return f.backend().count(QStringLiteral("GET"), QStringLiteral("profile")) > loads
                    && button(edit, "saveButton")->isVisible();
            },
            testing::kWaitMs))
        return nullptr;
    // Null on any failure, so callers QVERIFY the result before use.
    return edit;
}

QLineEdit *input(ProfileEditScreen *edit, const QString &label)
{
    // Null when the editor has no field with that exact label.
    TextFieldWidget *w = edit->field(label);
    return w ? w->field() : nullptr;
}

ordered_json securityData(const ordered_json &appSessions, const ordered_json &webSessions,
                          const ordered_json &history = ordered_json::array())
{
    // The server's key names: web sessions under "sessions", the app's under "app_sessions", with
    // the login history as a third list.
    return {{"sessions", webSessions}, {"app_sessions", appSessions}, {"login_history", history}};
}

QList<QWidget *> visibleCards(QWidget *screen)
{
    QList<QWidget *> cards;
    // Only visible cards count, so the counts follow what the user sees.
    for (QWidget *w : screen->findChildren<QWidget *>(QStringLiteral("sessionCard")))
        if (w->isVisible())
            cards << w;
    return cards;
}

QList<QToolButton *> visibleButtons(QWidget *screen, const char *name)
{
    QList<QToolButton *> out;
    // Only visible buttons, so a card without a sign-out adds none.
    for (QToolButton *b : screen->findChildren<QToolButton *>(QLatin1String(name)))
        if (b->isVisible())
            out << b;
    return out;
}

SecurityScreen *openSecurity(Fixture &f)
{
    pushRoot();
    auto *screen = push(new SecurityScreen);
    // Waits until the first load has ended, whether it succeeded or failed; tests then check
    // hasFailed themselves.
    if (!QTest::qWaitFor([&] { return !screen->isLoading(); }, testing::kWaitMs))
        return nullptr;
    Fixture::settle();
    Q_UNUSED(f);
    return screen;
}

struct GlobalAuth {
    // The Auth instance made for this test.
    std::unique_ptr<Auth> made{Auth::load()};
    // Points the global auth at it for the test's lifetime.
    GlobalAuth() { ::auth = made.get(); }
    // The destructor body runs before the member is destroyed, so the global is null before the
    // Auth it pointed to is deleted.
    ~GlobalAuth() { ::auth = nullptr; }
};

} // namespace

class TestAccountScreens : public QObject {
    Q_OBJECT
private slots:
    // ---- Profile ----

    void profileShowsAndFollowsTheController()
    {
        Fixture f;
        // Empty company, login name and birthdate leave those three rows hidden.
        f.signInWithProfile({{"company", ""}, {"login_username", ""}, {"birthdate", ""}});
        // Loads the profile into the controller before the screen is built, so the screen opens
        // with data.
        QVERIFY(testing::runTask(f.tavrel()->getProfileData()).value_or(false));
        pushRoot();
        auto *screen = push(new ProfileScreen);
        for (const char *hidden : {"Benutzername", "Firma", "Geburtsdatum"})
            QVERIFY2(screen->row(QLatin1String(hidden))->isHidden(), hidden);
        auto value = [screen](const char *label) { return screen->row(QLatin1String(label))->valueLabel()->text(); };
        // The balance is shown with two decimals and a euro sign, in green.
        QCOMPARE(value("Aktuelles Guthaben"), QStringLiteral("12.50€"));
        QCOMPARE(screen->row(QStringLiteral("Aktuelles Guthaben"))->valueLabel()->color(), theme::kGreen);
        // No products yet, so the monthly costs are the empty sum.
        QCOMPARE(value("Monatliche Kosten"), QStringLiteral("0.00€"));
        QCOMPARE(value("Name"), QStringLiteral("Mia Berger"));
        QCOMPARE(value("Tickets"), QStringLiteral("3"));
        QCOMPARE(value("Support-PIN"), QStringLiteral("4711"));
        // The address is painted by the widget itself, not held in a label, so paintedTexts reads
        // what was actually drawn.
        QCOMPARE(testing::paintedTexts(screen->findChild<QWidget *>(QStringLiteral("profileEmail"))),
                 QStringList{QStringLiteral("mia@example.org")});

        // Later changes of the controller show at once.
        Produkt a, b;
        a.id = QStringLiteral("1");
        a.price = 4.99;
        b.id = QStringLiteral("2");
        b.price = 10;
        // The monthly costs are the sum of the product prices: 4.99 + 10 gives 14.99.
        f.tavrel()->products = QList<Produkt>{a, b};
        f.tavrel()->birthdate = QStringLiteral("1987-04-09");
        f.tavrel()->company = QStringLiteral("Berger GmbH");
        QCOMPARE(value("Monatliche Kosten"), QStringLiteral("14.99€"));
        QVERIFY(!screen->row(QStringLiteral("Geburtsdatum"))->isHidden());
        // The birthdate comes from the controller as yyyy-MM-dd and shows as dd.MM.yyyy.
        QCOMPARE(value("Geburtsdatum"), QStringLiteral("09.04.1987"));
        QCOMPARE(value("Firma"), QStringLiteral("Berger GmbH"));
        // The login name is still empty, so its row stays hidden while the others appear.
        QVERIFY(screen->row(QStringLiteral("Benutzername"))->isHidden());
    }

    // The address under the name is one line: whole where it fits, else cut
    // at its end with an ellipsis, like the "E-Mail" row below it.
    void profileEmailElidesLikeItsRow_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("fits");
        QTest::newRow("fits") << "mia@example.org" << true;
        // Far wider than the 420-pixel window below can show on one line.
        QTest::newRow("wider than the column")
            << "mia.sophie.berger-lindenthal.rechnungen@buchhaltung.ein-sehr-langer-name.example.org" << false;
    }
    void profileEmailElidesLikeItsRow()
    {
        QFETCH(QString, email);
        QFETCH(bool, fits);
        // A narrow window forces the long address to be cut.
        Fixture f(420, 800);
        f.signInWithProfile({{"email", email.toStdString()}});
        QVERIFY(testing::runTask(f.tavrel()->getProfileData()).value_or(false));
        pushRoot();
        auto *screen = push(new ProfileScreen);
        auto *shown = screen->findChild<QWidget *>(QStringLiteral("profileEmail"));
        // Waits for the screen to show the address before reading what was painted.
        QTRY_VERIFY(shown->isVisible());
        Fixture::settle();
        const QStringList painted = testing::paintedTexts(shown);
        const QStringList row = testing::paintedTexts(screen->row(QStringLiteral("E-Mail"))->valueLabel());
        // One painted text each: the address stays on a single line, whether whole or cut.
        QCOMPARE(painted.size(), 1);
        QCOMPARE(row.size(), 1);
        if (fits) {
            QCOMPARE(painted.first(), email);
            return;
        }
        // The start shows, the end gives way to "…", inside the column.
        QVERIFY2(painted.first().endsWith(QStringLiteral("…")), qPrintable(painted.first()));
        // With the ellipsis chopped off, what is left must be the start of the address: only the
        // end is cut.
        QVERIFY2(email.startsWith(painted.first().chopped(1)), qPrintable(painted.first()));
        QVERIFY(row.first().endsWith(QStringLiteral("…")));
        // Maps the widget into screen coordinates and checks that it stays within the screen's
        // width.
        const QRect inScreen(shown->mapTo(screen, QPoint(0, 0)), shown->size());
        QVERIFY(inScreen.left() >= 0 && inScreen.right() < screen->width());
    }

    void emailRowOpensTheEmailChange()
    {
        Fixture f;
        f.signInWithProfile();
        // An empty object means no change is pending; the screen reads this status when it opens.
        f.backend().on("GET", "profile/email", FakeReply::success(ordered_json::object()));
        pushRoot();
        auto *screen = push(new ProfileScreen);
        InfoRow *row = screen->row(QStringLiteral("E-Mail"));
        QVERIFY(row->isTappable());
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        QVERIFY(qobject_cast<EmailChangeScreen *>(shell::current()));
        // The new screen asks for the change status exactly once.
        QTRY_COMPARE(f.backend().count("GET", "profile/email"), 1);
    }

    // ---- Profile editing ----

    void editorFillsFromAFreshProfile()
    {
        Fixture f;
        // FEMALE must come back as the salutation "Frau"; city and country fill their fields.
        f.signInWithProfile({{"gender", "FEMALE"}, {"city", "Köln"}, {"country", "DE"}});
        ProfileEditScreen *edit = openEditor(f);
        QVERIFY(edit);
        QCOMPARE(input(edit, QStringLiteral("Vorname"))->text(), QStringLiteral("Mia"));
        QCOMPARE(input(edit, QStringLiteral("Stadt"))->text(), QStringLiteral("Köln"));
        // The country field takes two characters at most, the length of an ISO code.
        QCOMPARE(input(edit, QStringLiteral("Land (ISO-Code, z.B. DE)"))->maxLength(), 2);
        QCOMPARE(edit->salutationDropdown()->currentText(), QStringLiteral("Frau"));
        // The birthday is set only through the picker (see birthdayPicker), never by typing.
        QVERIFY(input(edit, QStringLiteral("Geburtstag"))->isReadOnly());
    }

    void editorWithoutAProfileOffersNothingToSave()
    {
        Fixture f;
        f.signInWithProfile();
        // Drops the fixture's profile reply so the error below is the one the editor gets.
        f.backend().off("GET", "profile");
        f.backend().on("GET", "profile", FakeReply::error(QStringLiteral("Serverfehler"), 500));
        pushRoot();
        auto *edit = push(new ProfileEditScreen);
        auto *failed = edit->findChild<QLabel *>(QStringLiteral("profileEditFailed"));
        // The failure note replaces the form; without the save button nothing can be sent from an
        // empty form.
        QTRY_VERIFY(failed->isVisible());
        QVERIFY(!button(edit, "saveButton")->isVisible());
        QVERIFY(input(edit, QStringLiteral("Vorname"))->text().isEmpty());

        f.backend().off("GET", "profile");
        // A minimal profile is enough for the form to fill.
        f.backend().on("GET", "profile", FakeReply::success({{"money", "1.00"}, {"firstname", "Mia"}}));
        click(button(edit, "retryButton"));
        QTRY_VERIFY(button(edit, "saveButton")->isVisible());
        QCOMPARE(input(edit, QStringLiteral("Vorname"))->text(), QStringLiteral("Mia"));
        // Loading and retrying never save.
        QCOMPARE(profileSaves(f.backend()), 0);
    }

    void successfulSavePopsExactlyOneScreen_data()
    {
        QTest::addColumn<bool>("backDuringSave");
        // The second press comes while the first save is still running.
        QTest::newRow("two presses") << false;
        QTest::newRow("Back during the save") << true;
    }
    void successfulSavePopsExactlyOneScreen()
    {
        QFETCH(bool, backDuringSave);
        Fixture f;
        f.signInWithProfile();
        // The 300 ms delay keeps the first save running while the second press or Back arrives.
        f.backend().on("POST", "profile", FakeReply::success().withDelay(300));
        ProfileEditScreen *edit = openEditor(f);
        QVERIFY(edit);
        // Root, profile screen, editor.
        QCOMPARE(nav().depth(), 3);
        const int loads = f.backend().count("GET", "profile");
        click(button(edit, "saveButton"));
        // Back during the save leaves the editor while the save goes on.
        if (backDuringSave)
            click(edit->titleBar()->backButton());
        else
            click(button(edit, "saveButton"));
        // Two presses send two saves; Back sends only the one already started.
        const int saves = backDuringSave ? 1 : 2;
        // Every save ends with its profile reload.
        QTRY_COMPARE(f.backend().count("GET", "profile"), loads + saves);
        QTRY_COMPARE(profileSaves(f.backend()), saves);
        // The pop comes with the reload's reply, which the server has only sent.
        QTRY_COMPARE(nav().depth(), 2);
        Fixture::settle();
        // Waits briefly so that a late second pop would show up.
        QTest::qWait(100); // nothing further may happen
        QCOMPARE(nav().depth(), 2);
        QVERIFY(qobject_cast<ProfileScreen *>(shell::current()));
        // After Back the user has left the editor, so no success alert follows; two presses leave
        // exactly one alert, not two.
        if (backDuringSave) {
            QVERIFY(ui::openDialogs().isEmpty());
        } else {
            QCOMPARE(int(ui::openDialogs().size()), 1);
            QCOMPARE(alertTitle(), QStringLiteral("Erfolgreich"));
            QCOMPARE(alertText(), QStringLiteral("Profil Daten gespeichert"));
        }
    }

    void saveSendsTheFormAndLeavesEmptyNamesOut()
    {
        Fixture f;
        f.signInWithProfile({{"gender", "MALE"}});
        ProfileEditScreen *edit = openEditor(f);
        QVERIFY(edit);
        f.backend().on("POST", "profile", FakeReply::success());
        // An empty first name is left out of the request entirely, not sent as empty.
        retype(input(edit, QStringLiteral("Vorname")), QString());
        retype(input(edit, QStringLiteral("Stadt")), QStringLiteral("Köln & Umland"));
        retype(input(edit, QStringLiteral("Haus Nr.")), QStringLiteral(" 12a "));
        // Typed into a two-character field, "atx" keeps "at", and the save sends it in capitals.
        retype(input(edit, QStringLiteral("Land (ISO-Code, z.B. DE)")), QStringLiteral("atx"));
        click(button(edit, "saveButton"));
        QTRY_COMPARE(profileSaves(f.backend()), 1);
        const auto r = f.backend().last("POST", "profile");
        QVERIFY(!r.hasFormField(QStringLiteral("firstname")));
        QCOMPARE(r.formValue(QStringLiteral("lastname")), QStringLiteral("Berger"));
        QCOMPARE(r.formValue(QStringLiteral("gender")), QStringLiteral("MALE"));
        QCOMPARE(r.formValue(QStringLiteral("city")), QStringLiteral("Köln & Umland"));
        // The house number keeps its spaces, unlike the login name, which is trimmed.
        QCOMPARE(r.formValue(QStringLiteral("house_number")), QStringLiteral(" 12a ")); // as typed
        QCOMPARE(r.formValue(QStringLiteral("country")), QStringLiteral("AT"));         // two letters, in capitals
        // These fields are always sent, empty or not.
        for (const char *always : {"telephone", "birthdate", "company", "street", "postal_code", "country"})
            QVERIFY2(r.hasFormField(QLatin1String(always)), always);
        // Without a picked image the save neither mentions an avatar nor calls the upload.
        QVERIFY(r.body.indexOf("avatar") < 0);
        QCOMPARE(f.backend().count("POST", "profile/avatar"), 0);
    }

    void loginName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("sent"); // empty: no login-name request
        // Only spaces trim to nothing, and nothing is sent.
        QTest::newRow("only spaces") << "   " << false << "";
        // The fixture's current login name; an unchanged one is not sent again.
        QTest::newRow("unchanged") << "mia" << false << "";
        // Sent trimmed.
        QTest::newRow("new, trimmed") << "  neo " << false << "neo";
        // The handler below refuses this one.
        QTest::newRow("refused") << "admin" << true << "admin";
    }
    void loginName()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        QFETCH(QString, sent);
        Fixture f;
        f.signInWithProfile();
        ProfileEditScreen *edit = openEditor(f);
        QVERIFY(edit);
        // Answers both kinds of POST profile: refuses the login name "admin", accepts everything
        // else.
        f.backend().handle("POST", "profile", [](const testing::RecordedRequest &r) {
            if (r.formValue(QStringLiteral("login_username")) == QLatin1String("admin"))
                return FakeReply::error(QStringLiteral("Dieser Benutzername ist bereits vergeben."));
            return FakeReply::success();
        });
        retype(input(edit, QStringLiteral("Benutzername (optional, für den Login statt E-Mail)")), typed);
        click(button(edit, "saveButton"));
        // A refused login name shows the server's sentence under "Fehler". No profile save
        // follows, and the editor stays open.
        if (refused) {
            QTRY_COMPARE(alertText(), QStringLiteral("Dieser Benutzername ist bereits vergeben."));
            QCOMPARE(alertTitle(), QStringLiteral("Fehler"));
            QCOMPARE(profileSaves(f.backend()), 0);
            QCOMPARE(shell::current(), edit);
            return;
        }
        QTRY_COMPARE(profileSaves(f.backend()), 1);
        // Exactly one login-name request when a new name was typed, else none.
        QCOMPARE(loginNameSaves(f.backend()), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty()) {
            // The login name goes first; the profile save follows it.
            const auto first = f.backend().requests("POST", "profile").first();
            QCOMPARE(first.formValue(QStringLiteral("login_username")), sent);
        }
    }

    void birthdayPicker_data()
    {
        QTest::addColumn<QString>("birthdate");
        QTest::addColumn<QDate>("initial");
        QTest::newRow("a birthday") << "1987-04-09" << QDate(1987, 4, 9);
        // Without a birthdate, or with one that can't be read, the picker opens on the first of
        // January 2000.
        QTest::newRow("none") << "" << QDate(2000, 1, 1);
        QTest::newRow("unreadable") << "irgendwann" << QDate(2000, 1, 1);
    }
    void birthdayPicker()
    {
        QFETCH(QString, birthdate);
        QFETCH(QDate, initial);
        Fixture f;
        f.signInWithProfile({{"birthdate", birthdate.toStdString()}});
        ProfileEditScreen *edit = openEditor(f);
        QVERIFY(edit);
        QLineEdit *field = input(edit, QStringLiteral("Geburtstag"));
        // Clicking the read-only field opens the calendar dialog.
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        QTRY_VERIFY(lastDialog() && lastDialog()->findChild<QCalendarWidget *>());
        auto *calendar = lastDialog()->findChild<QCalendarWidget *>();
        QCOMPARE(calendar->selectedDate(), initial);
        // Dates from 1900 up to today; a future birthday can't be chosen.
        QCOMPARE(calendar->minimumDate(), QDate(1900, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate::currentDate());
        calendar->setSelectedDate(QDate(1991, 11, 3));
        click(lastDialog()->findChild<QPushButton *>(QStringLiteral("pickerOk")));
        // The chosen date is written back as yyyy-MM-dd.
        QTRY_COMPARE(field->text(), QStringLiteral("1991-11-03"));
    }

    void pickedAvatarIsUploadedFirst_data()
    {
        QTest::addColumn<bool>("uploadFails");
        QTest::newRow("uploaded") << false;
        QTest::newRow("upload refused") << true;
    }
    void pickedAvatarIsUploadedFirst()
    {
        QFETCH(bool, uploadFails);
        Fixture f;
        f.signInWithProfile();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("me.png"));
        // A small red PNG written to a temporary folder; its bytes are read back to compare the
        // exact base64.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The fake file selector answers with this path when the avatar asks for an image.
        f.core.plugins.fileSelector->path = path;
        f.backend().on("POST", "profile", FakeReply::success());
        // The upload either fails with the server's own text or succeeds with an image address.
        f.backend().on("POST", "profile/avatar", uploadFails ? FakeReply::error(QStringLiteral("zu groß"))
                                                             : FakeReply::success({{"avatar_url", "https://127.0.0.1:9/a.png"}}));
        ProfileEditScreen *edit = openEditor(f);
        QVERIFY(edit);
        auto *avatar = edit->findChild<ProfileWidget *>();
        QVERIFY(avatar);
        // Only a click inside the avatar's picture opens the selector.
        QTest::mouseClick(avatar, Qt::LeftButton, {}, avatar->avatarRect().center());
        QTRY_VERIFY(edit->findChild<QWidget *>(QStringLiteral("pickedAvatar")));
        // The picked image is held as a data URI: "data:image/png;base64," followed by the file's
        // base64.
        QCOMPARE(edit->avatarData(), QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64()));
        click(button(edit, "saveButton"));
        QTRY_COMPARE(f.backend().count("POST", "profile/avatar"), 1);
        // The upload sends the base64 alone, without the data URI prefix.
        QCOMPARE(f.backend().last("POST", "profile/avatar").formValue(QStringLiteral("avatar")),
                 QString::fromLatin1(bytes.toBase64()));
        // A failed upload shows the fixed sentence, not the server's text, and the profile is not
        // saved: the upload comes first.
        if (uploadFails) {
            QTRY_COMPARE(alertText(), QStringLiteral("Profil Daten konnten nicht gespeichert werden"));
            QCOMPARE(profileSaves(f.backend()), 0);
        } else {
            QTRY_COMPARE(profileSaves(f.backend()), 1);
            // A full success also leaves the editor for the profile screen.
            QTRY_VERIFY(qobject_cast<ProfileScreen *>(shell::current()));
        }
    }

    // ---- E-mail change ----

    void emailChangeOpensAtTheServersStep_data()
    {
        QTest::addColumn<FakeReply>("status");
        QTest::addColumn<bool>("codeForm");
        QTest::addColumn<QString>("wording");
        // Anything other than a map with a step opens the start form: an empty map, a list, or a
        // failed read.
        QTest::newRow("nothing pending") << FakeReply::success(ordered_json::object()) << false << "";
        QTest::newRow("no map") << FakeReply::success(ordered_json::array({1})) << false << "";
        QTest::newRow("read failed") << FakeReply::error(QStringLiteral("kaputt"), 500) << false << "";
        // Step "old": the code went to the current address, so the wording names no address.
        QTest::newRow("at old") << FakeReply::success({{"step", "old"}, {"email", "neu@example.org"}}) << true
                                << "Wir haben einen Code an deine aktuelle Adresse geschickt. Gib ihn hier ein, um "
                                   "fortzufahren.";
        // Step "new": the wording names the new address from the status.
        QTest::newRow("at new") << FakeReply::success({{"step", "new"}, {"email", "neu@example.org"}}) << true
                                << "Wir haben einen Code an deine neue Adresse (neu@example.org) geschickt. Gib ihn "
                                   "hier ein, um fortzufahren.";
    }
    void emailChangeOpensAtTheServersStep()
    {
        QFETCH(FakeReply, status);
        QFETCH(bool, codeForm);
        QFETCH(QString, wording);
        Fixture f;
        f.signInWithProfile();
        // The controller needs the current address for the start form's line.
        QVERIFY(testing::runTask(f.tavrel()->getProfileData()).value_or(false));
        f.backend().on("GET", "profile/email", status);
        pushRoot();
        auto *screen = push(new EmailChangeScreen);
        QTRY_VERIFY(!screen->isLoading());
        // Exactly one of the two forms is visible.
        QCOMPARE(screen->findChild<QWidget *>(QStringLiteral("codeForm"))->isVisible(), codeForm);
        QCOMPARE(screen->findChild<QWidget *>(QStringLiteral("startForm"))->isVisible(), !codeForm);
        if (codeForm)
            QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("codeText"))->text(), wording);
        else
            QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("currentAddress"))->text(),
                     QStringLiteral("Aktuelle Adresse: mia@example.org"));
        QVERIFY(ui::openDialogs().isEmpty()); // a failed read is silent
    }

    void emailChangeStepsInOrder()
    {
        Fixture f;
        f.signInWithProfile();
        f.backend().on("GET", "profile/email", FakeReply::success(ordered_json::object()));
        f.backend().on("POST", "profile/email", FakeReply::success());
        // The confirm endpoint moves on by code: "111" to step "new", "222" to done, anything else
        // a 422 with a field error for "code".
        f.backend().handle("POST", "profile/email/confirm", [](const testing::RecordedRequest &r) {
            const QString code = r.formValue(QStringLiteral("code"));
            if (code == QLatin1String("111"))
                return FakeReply::success({{"step", "new"}, {"email", "neu@example.org"}});
            if (code == QLatin1String("222"))
                return FakeReply::success({{"step", "done"}, {"email", "neu@example.org"}});
            return FakeReply::error(QStringLiteral("Fehler"), 422, {{"code", {"Der Code ist ungültig."}}});
        });
        pushRoot();
        auto *screen = push(new EmailChangeScreen);
        QTRY_VERIFY(!screen->isLoading());
        auto *address = screen->findChild<QLineEdit *>(QStringLiteral("newAddressField"));
        auto *code = screen->findChild<QLineEdit *>(QStringLiteral("codeField"));

        // Input errors before any request.
        retype(address, QStringLiteral("ohne-at"));
        click(button(screen, "requestCodeButton"));
        QCOMPARE(alertText(), QStringLiteral("Bitte gib eine gültige E-Mail-Adresse ein."));
        QCOMPARE(f.backend().count("POST", "profile/email"), 0);
        ui::openDialogs().last()->close();

        // The spaces around the address are trimmed before it is sent.
        retype(address, QStringLiteral("  neu@example.org "));
        click(button(screen, "requestCodeButton"));
        QTRY_COMPARE(alertTitle(), QStringLiteral("Code gesendet"));
        QCOMPARE(alertText(), QStringLiteral("Wir haben einen Code an deine aktuelle Adresse geschickt."));
        QCOMPARE(f.backend().last("POST", "profile/email").formValue(QStringLiteral("email")),
                 QStringLiteral("neu@example.org"));
        // After the request the screen waits for the code sent to the current address.
        QCOMPARE(screen->step(), QStringLiteral("old"));
        click(alertButton("alertConfirm"));
        QTRY_VERIFY(ui::openDialogs().isEmpty());

        // Nothing asks for the first code again: that would start the change
        // anew and void the code on its way.
        QCOMPARE(buttonTexts(screen).filter(QStringLiteral("erneut")), QStringList());

        // An empty code is refused on the spot, too.
        click(button(screen, "confirmCodeButton"));
        QCOMPARE(alertText(), QStringLiteral("Bitte gib den Code ein."));
        QCOMPARE(f.backend().count("POST", "profile/email/confirm"), 0);
        ui::openDialogs().last()->close();

        // A wrong code: the server's text, the step and the typed code stay.
        retype(code, QStringLiteral("999"));
        click(button(screen, "confirmCodeButton"));
        QTRY_COMPARE(alertText(), QStringLiteral("Der Code ist ungültig."));
        QCOMPARE(screen->step(), QStringLiteral("old"));
        QCOMPARE(code->text(), QStringLiteral("999"));
        ui::openDialogs().last()->close();

        // The code is trimmed before it is sent.
        retype(code, QStringLiteral(" 111 "));
        click(button(screen, "confirmCodeButton"));
        QTRY_COMPARE(alertText(), QStringLiteral("Wir haben einen Code an deine neue Adresse geschickt."));
        QCOMPARE(f.backend().last("POST", "profile/email/confirm").formValue(QStringLiteral("code")),
                 QStringLiteral("111"));
        // Confirming at step "old" moves on to the new address; the code field is cleared for the
        // second code.
        QCOMPARE(screen->step(), QStringLiteral("new"));
        QVERIFY(code->text().isEmpty());
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("codeText"))->text().contains(
            QStringLiteral("deine neue Adresse (neu@example.org)")));
        QCOMPARE(buttonTexts(screen).filter(QStringLiteral("erneut")), QStringList());
        click(alertButton("alertConfirm"));
        QTRY_VERIFY(ui::openDialogs().isEmpty());

        // The second code ends the change. The controller gets the new address, and the screen
        // stays until the alert is confirmed.
        retype(code, QStringLiteral("222"));
        click(button(screen, "confirmCodeButton"));
        QTRY_COMPARE(alertText(), QStringLiteral("Deine E-Mail-Adresse wurde geändert."));
        QCOMPARE(f.tavrel()->email.value(), QStringLiteral("neu@example.org"));
        QCOMPARE(shell::current(), screen);
        click(alertButton("alertConfirm")); // closes the alert and the screen
        // Confirming the alert pops the screen, back to the root.
        QTRY_COMPARE(shell::currentName(), QStringLiteral("root"));
        QVERIFY(ui::openDialogs().isEmpty());
    }

    void emailChangeCancelAndBusy()
    {
        Fixture f;
        f.signInWithProfile();
        // A change is pending at its second step, so the screen opens on the code form.
        f.backend().on("GET", "profile/email", FakeReply::success({{"step", "new"}, {"email", "neu@example.org"}}));
        // The first cancel is refused with a field error for "email".
        f.backend().on("DELETE", "profile/email", FakeReply::error(QStringLiteral("x"), 422,
                                                                   {{"email", {"Gerade nicht möglich."}}}));
        pushRoot();
        auto *screen = push(new EmailChangeScreen);
        QTRY_VERIFY(!screen->isLoading());
        click(button(screen, "cancelChangeButton"));
        QTRY_COMPARE(alertText(), QStringLiteral("Gerade nicht möglich."));
        // A refused cancel keeps the pending step.
        QCOMPARE(screen->step(), QStringLiteral("new"));
        ui::openDialogs().last()->close();

        // The second cancel succeeds after 300 ms, which leaves time to see the busy state.
        f.backend().on("DELETE", "profile/email", FakeReply::success().withDelay(300));
        click(button(screen, "cancelChangeButton"));
        // While it runs, the code form's actions do not react.
        QTRY_VERIFY(screen->isBusy());
        QVERIFY(!button(screen, "cancelChangeButton")->isEnabled());
        QVERIFY(!button(screen, "confirmCodeButton")->isEnabled());
        // Once it succeeds there is no step; the start form returns with an empty address field.
        QTRY_VERIFY(!screen->step().has_value());
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("startForm"))->isVisible());
        QVERIFY(screen->findChild<QLineEdit *>(QStringLiteral("newAddressField"))->text().isEmpty());
        // The refused cancel and the successful one.
        QCOMPARE(f.backend().count("DELETE", "profile/email"), 2);
        QVERIFY(ui::openDialogs().isEmpty());
    }

    // ---- Security ----

    void sessionsAndTheirActions()
    {
        Fixture f;
        f.signInWithProfile();
        // Two app sessions (the current device, named, and one with only its creation time) and
        // two web sessions (one with an id needing escapes, one with an empty id), plus two
        // history entries.
        f.backend().on("GET", "security/sessions",
                       FakeReply::success(securityData(
                           ordered_json::array({{{"id", 1}, {"name", "Dieser Mac"}, {"is_current_device", true},
                                                 {"last_used_at", "2026-12-01"}},
                                                {{"id", 87}, {"created_at", "2026-03-09T17:25:00Z"}}}),
                           ordered_json::array({{{"id", "a/b c"}, {"user_agent", "Firefox"}, {"ip_address", "1.2.3.4"}},
                                                {{"id", ""}, {"ip_address", "5.6.7.8"}}}),
                           ordered_json::array({{{"logged_in_at", "2026-12-02"}},
                                                {{"ip_address", "1.2.3.4"}, {"logged_in_at", "2026-12-01"}}}))));
        // Every sign-out under security/ succeeds, whatever the id.
        f.backend().handlePrefix("DELETE", "security/", [](const testing::RecordedRequest &) {
            return FakeReply::success();
        });
        SecurityScreen *screen = openSecurity(f);
        QVERIFY(screen);
        QVERIFY(!screen->hasFailed());
        // Two app cards and two web cards.
        QCOMPARE(int(visibleCards(screen).size()), 4);
        QStringList titles;
        for (auto *l : screen->findChildren<ui::ElidedLabel *>(QStringLiteral("sessionTitle")))
            titles << l->text();
        // App cards come first. A card shows the name or the browser's user agent, else
        // "Unbekanntes Gerät".
        QCOMPARE(titles, (QStringList{"Dieser Mac", "Unbekanntes Gerät", "Firefox", "Unbekanntes Gerät"}));
        QStringList details;
        for (auto *l : screen->findChildren<QLabel *>(QStringLiteral("sessionDetail")))
            details << l->text();
        // App cards show a date as dd.MM.yyyy: the last use, or the creation date when there is
        // none. Web cards show their IP address.
        QCOMPARE(details, (QStringList{"01.12.2026", "09.03.2026", "1.2.3.4", "5.6.7.8"}));
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("currentDeviceNote")));
        // The current device and the web session without an id have no sign-out.
        QCOMPARE(int(visibleButtons(screen, "revokeAppSessionButton").size()), 1);
        QCOMPARE(int(visibleButtons(screen, "revokeSessionButton").size()), 1);
        QVERIFY(button(screen, "revokeOtherAppSessionsButton"));
        QVERIFY(button(screen, "revokeAllSessionsButton"));
        QCOMPARE(screen->historyModel()->rowCount(), 2);
        // An entry without an IP address keeps the separator with nothing before it.
        QCOMPARE(SecurityScreen::historyText(screen->historyModel()->at(0)), QStringLiteral(" \u00B7 02.12.2026"));
        QCOMPARE(SecurityScreen::historyText(screen->historyModel()->at(1)),
                 QStringLiteral("1.2.3.4 \u00B7 01.12.2026"));

        // One app session: its number as text; the web session's id as one segment.
        click(visibleButtons(screen, "revokeAppSessionButton").first());
        QTRY_COMPARE(f.backend().count("GET", "security/sessions"), 2);
        // last with a path finds the request sent for that session: its number as text in the
        // path.
        QCOMPARE(f.backend().last("DELETE", "security/app-sessions/87").method, QStringLiteral("DELETE"));
        QTRY_VERIFY(!screen->isLoading());
        Fixture::settle();
        click(visibleButtons(screen, "revokeSessionButton").first());
        QTRY_COMPARE(f.backend().count("GET", "security/sessions"), 3);
        // The reload comes after the sign-out, so the last request is a GET.
        const auto web = f.backend().last();
        QCOMPARE(web.method, QStringLiteral("GET"));
        const auto requests = f.backend().requests();
        const auto revoked = std::find_if(requests.begin(), requests.end(), [](const testing::RecordedRequest &r) {
            return r.method == QLatin1String("DELETE") && r.path.startsWith(QLatin1String("security/sessions/"));
        });
        QVERIFY(revoked != requests.end());
        // The id is escaped ("/" as %2F, space as %20), so it stays one path segment.
        QCOMPARE(revoked->rawPath, QStringLiteral("security/sessions/a%2Fb%20c"));
        // Three loads and two sign-outs, the auth checks aside: nothing else was sent.
        QCOMPARE(int(f.backend().requests().size()) - f.backend().count("GET", "auth/check"), 5);
    }

    void oneAppSessionOffersNoOtherSignOut()
    {
        Fixture f;
        f.signInWithProfile();
        // A single session, the current device, and no web sessions or history.
        f.backend().on("GET", "security/sessions",
                       FakeReply::success({{"app_sessions", ordered_json::array({{{"id", 1}, {"is_current_device", true}}})}}));
        SecurityScreen *screen = openSecurity(f);
        QVERIFY(screen);
        // The current device can't be signed out here, and with nothing else there is no group
        // sign-out.
        QVERIFY(visibleButtons(screen, "revokeAppSessionButton").isEmpty());
        QVERIFY(!button(screen, "revokeOtherAppSessionsButton"));
        QVERIFY(!button(screen, "revokeAllSessionsButton"));
        // Missing lists show their empty notes; this is not a failure.
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("webSessionsEmpty"))->isVisible());
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("webSessionsEmpty"))->text(),
                 QStringLiteral("Keine aktiven Web-Sitzungen"));
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("historyEmpty"))->isVisible());
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("historyEmpty"))->text(), QStringLiteral("Keine Einträge"));
        QVERIFY(!screen->hasFailed());
    }

    void groupSignOutsAskFirst_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("failure");
        QTest::newRow("other devices") << "revokeOtherAppSessionsButton" << "Andere Geräte abmelden?"
                                       << "security/app-sessions/revoke-others"
                                       << "Geräte konnten nicht abgemeldet werden.";
        QTest::newRow("all web sessions") << "revokeAllSessionsButton" << "Alle Web-Sitzungen abmelden?"
                                          << "security/sessions/revoke-others"
                                          << "Sitzungen konnten nicht abgemeldet werden.";
    }
    void groupSignOutsAskFirst()
    {
        QFETCH(QString, buttonName);
        QFETCH(QString, title);
        QFETCH(QString, path);
        QFETCH(QString, failure);
        Fixture f;
        f.signInWithProfile();
        // Two app sessions and one web session, so both group buttons are shown.
        f.backend().on("GET", "security/sessions",
                       FakeReply::success(securityData(ordered_json::array({{{"id", 1}}, {{"id", 2}}}),
                                                       ordered_json::array({{{"id", "w1"}}}))));
        // The group sign-out is refused at first.
        f.backend().on("POST", path, FakeReply::error(QStringLiteral("nein")));
        SecurityScreen *screen = openSecurity(f);
        QVERIFY(screen);
        auto groupButton = [&] { return screen->findChild<QPushButton *>(buttonName); };
        click(groupButton());
        // A question first; "Abmelden" confirms it.
        QCOMPARE(alertTitle(), title);
        QCOMPARE(alertButton("alertConfirm")->text(), QStringLiteral("Abmelden"));
        click(alertButton("alertCancel"));
        QTRY_VERIFY(ui::openDialogs().isEmpty());
        // Gives a request that should not be sent time to show up.
        QTest::qWait(50); // only shows that "Abbrechen" sends nothing
        QCOMPARE(f.backend().count("POST", path), 0);

        // Refused: the fixed sentence, the lists stay.
        click(groupButton());
        click(alertButton("alertConfirm"));
        // A refusal shows the fixed sentence, not the server's "nein".
        QTRY_COMPARE(alertText(), failure);
        // Only the error alert is left; the question closed when it was confirmed.
        QCOMPARE(int(ui::openDialogs().size()), 1);
        // A refusal triggers no reload.
        QCOMPARE(f.backend().count("GET", "security/sessions"), 1);
        ui::openDialogs().last()->close();

        f.backend().on("POST", path, FakeReply::success());
        click(groupButton());
        click(alertButton("alertConfirm"));
        // A success reloads the sessions.
        QTRY_COMPARE(f.backend().count("GET", "security/sessions"), 2);
        // The refused request and the accepted one.
        QCOMPARE(f.backend().count("POST", path), 2);
    }

    // Two quick sign-outs: the load after the first may answer last, with the
    // session the second signed out; only the newest load is shown.
    void onlyTheNewestLoadIsShown()
    {
        Fixture f;
        f.signInWithProfile();
        const ordered_json w1 = {{"id", "w1"}, {"user_agent", "Firefox"}};
        const ordered_json w2 = {{"id", "w2"}, {"user_agent", "Safari"}};
        // Shared, so every copy of the handler counts the same loads.
        auto loads = std::make_shared<std::atomic<int>>(0);
        // Load 1 lists both sessions. Load 2 still lists w1 and answers after 600 ms. Every later
        // load lists none.
        f.backend().handle("GET", "security/sessions", [=](const testing::RecordedRequest &) {
            const int n = ++*loads;
            if (n == 1)
                return FakeReply::success(securityData(ordered_json::array(), ordered_json::array({w1, w2})));
            if (n == 2) // after the first sign-out, but answered late
                return FakeReply::success(securityData(ordered_json::array(), ordered_json::array({w1})))
                    .withDelay(600);
            return FakeReply::success(securityData(ordered_json::array(), ordered_json::array()));
        });
        // The w1 sign-out answers after 250 ms and w2's at once. So the w2 sign-out's reload is
        // load 2, and the w1 sign-out's reload is load 3, which answers empty long before load 2.
        f.backend().on("DELETE", "security/sessions/w1", FakeReply::success().withDelay(250));
        f.backend().on("DELETE", "security/sessions/w2", FakeReply::success());
        SecurityScreen *screen = openSecurity(f);
        QVERIFY(screen);
        const QList<QToolButton *> signOuts = visibleButtons(screen, "revokeSessionButton");
        QCOMPARE(int(signOuts.size()), 2);
        click(signOuts.at(0));
        click(signOuts.at(1));
        // Both reloads have been sent.
        QTRY_COMPARE(f.backend().count("GET", "security/sessions"), 3);
        QTRY_VERIFY(!screen->isLoading());
        // Waits past load 2's 600 ms.
        QTest::qWait(800); // only shows that the late reply changes nothing
        QVERIFY(!screen->isLoading());
        // The late answer from load 2 is dropped, and the list stays empty as load 3 left it.
        QVERIFY(screen->webSessions().isEmpty());
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("webSessionsEmpty"))->isVisible());
    }

    void failedReadOffersARetry()
    {
        Fixture f;
        f.signInWithProfile();
        // A server error makes the first load fail.
        f.backend().on("GET", "security/sessions", FakeReply::error(QStringLiteral("kaputt"), 500));
        SecurityScreen *screen = openSecurity(f);
        QVERIFY(screen);
        QVERIFY(screen->hasFailed());
        auto *text = screen->findChild<QLabel *>(QStringLiteral("securityFailed"));
        QVERIFY(text->isVisible());
        QCOMPARE(text->text(), QStringLiteral("Daten konnten nicht geladen werden."));
        f.backend().on("GET", "security/sessions", FakeReply::success(ordered_json::object()));
        // The retry gets an empty map and shows the empty notes.
        click(button(screen, "retryButton"));
        QTRY_VERIFY(!screen->hasFailed() && !screen->isLoading());
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("appSessionsEmpty"))->isVisible());
        // The failed load and the retry.
        QCOMPARE(f.backend().count("GET", "security/sessions"), 2);
    }

    // ---- Settings ----

    void topicSwitches_data()
    {
        QTest::addColumn<QString>("switchName");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<bool>("serviceFails");
        QTest::newRow("news") << "newsSwitch" << "news" << false;
        QTest::newRow("discount") << "discountSwitch" << "discount" << false;
        QTest::newRow("news, refused") << "newsSwitch" << "news" << true;
        QTest::newRow("discount, refused") << "discountSwitch" << "discount" << true;
    }
    void topicSwitches()
    {
        QFETCH(QString, switchName);
        QFETCH(QString, topic);
        QFETCH(bool, serviceFails);
        Fixture f;
        f.signInWithProfile();
        QStringList subscribed;
        // For the refused rows the messaging channel is replaced. Every call is recorded by method
        // name and answered with an error. subscribed lives until the end of the test.
        if (serviceFails)
            f.core.messenger.setMethodHandler(engine::channels::FirebaseMessaging,
                                              [&subscribed](const engine::MethodCall &call, engine::ReplyFn reply) {
                                                  subscribed << call.method;
                                                  reply(engine::MethodResult::error(QStringLiteral("unavailable")));
                                              });
        pushRoot();
        auto *screen = push(new SettingsScreen);
        auto *toggle = screen->findChild<ui::Switch *>(switchName);
        QVERIFY(!toggle->isChecked());
        // The app's settings are stored as JSON text under one key; the checks look for a key
        // followed by its value.
        auto stored = [&f] { return f.core.plugins.keyValueStore->values.value(QStringLiteral("tavrel")); };
        const QString key = topic == QLatin1String("news") ? QStringLiteral("\"newsOn\":") : QStringLiteral("\"discountOn\":");
        click(toggle);
        if (serviceFails) {
            // Once the service has refused, the switch falls back to off.
            QTRY_VERIFY(!subscribed.isEmpty());
            QTRY_VERIFY(!toggle->isChecked());
            // Exactly one subscribe call, and no retry.
            QCOMPARE(subscribed, QStringList{QStringLiteral("subscribeToTopic")});
            // Gives a late store write time to show up.
            QTest::qWait(50); // only shows that the refused switch is never stored as on
            QVERIFY(!stored().contains(key + QStringLiteral("true")));
            // The controller's flag stays off, too.
            QVERIFY(!(topic == QLatin1String("news") ? f.tavrel()->newsOn.value() : f.tavrel()->discountOn.value()));
            return;
        }
        // On: the fake service sees exactly this topic, and true is stored.
        QTRY_COMPARE(f.core.plugins.messaging->subscribedTopics, QStringList{topic});
        QVERIFY(toggle->isChecked());
        QTRY_VERIFY(stored().contains(key + QStringLiteral("true")));
        // Off again: the topic is unsubscribed and false is stored.
        click(toggle);
        QTRY_COMPARE(f.core.plugins.messaging->unsubscribedTopics, QStringList{topic});
        QTRY_VERIFY(stored().contains(key + QStringLiteral("false")));
        QVERIFY(!toggle->isChecked());
    }

    void biometricLock()
    {
        Fixture f;
        f.signInWithProfile();
        // The settings screen's lock works through the global auth, which this test sets.
        GlobalAuth globalAuth;
        pushRoot();
        auto *screen = push(new SettingsScreen);
        auto *toggle = screen->biometricsSwitch();
        // Without biometrics (this platform's lock layer reports none) it can't be used.
        QVERIFY(!toggle->isEnabled());
        QVERIFY(screen->findChild<QLabel *>(QStringLiteral("biometricsNote"))->isVisible());

        f.tavrel()->biometricsAvailable = true;
        // The controller's flag enables the switch at once, without a reload.
        QVERIFY(toggle->isEnabled());
        // The fake lock check refuses.
        f.core.plugins.localAuth->authenticateAnswer = false;
        click(toggle);
        // One check, and the switch stays off.
        QTRY_COMPARE(f.core.plugins.localAuth->authenticateCalls, 1);
        QTest::qWait(50); // only shows that a refused check never turns it on
        QVERIFY(!toggle->isChecked());
        QVERIFY(!f.tavrel()->biometricsOn.value());

        // An accepted check turns it on in the controller, the switch and the store.
        f.core.plugins.localAuth->authenticateAnswer = true;
        click(toggle);
        QTRY_VERIFY(f.tavrel()->biometricsOn.value());
        QVERIFY(toggle->isChecked());
        QTRY_VERIFY(f.core.plugins.keyValueStore->values.value(QStringLiteral("tavrel")).contains(
            QStringLiteral("\"biometricsOn\":true")));
    }

    void aboutBoxShowsTheBuildsVersion()
    {
        Fixture f;
        f.signInWithProfile();
        // The fake package-info plugin supplies version and package name; the screen reads them
        // after it opens.
        f.core.plugins.packageInfo->info[QStringLiteral("version")] = QStringLiteral("2.4.1");
        f.core.plugins.packageInfo->info[QStringLiteral("packageName")] = QStringLiteral("de.tavrel.test");
        pushRoot();
        auto *screen = push(new SettingsScreen);
        QTRY_COMPARE(screen->version(), QStringLiteral("2.4.1"));
        auto *about = button(screen, "aboutButton");
        // The about button's label is fixed text, not the version.
        QCOMPARE(about->text(), QStringLiteral("Made with \u2764\uFE0F by Tavrel"));
        click(about);
        // The title joins the product name and version; the text is the package name.
        QCOMPARE(alertTitle(), QStringLiteral("Tavrel 2.4.1"));
        QCOMPARE(alertText(), QStringLiteral("de.tavrel.test"));
        QCOMPARE(alertButton("alertConfirm")->text(), QStringLiteral("Lizenzen"));
        // "Lizenzen" opens the licences over the about box, which stays open.
        click(alertButton("alertConfirm"));
        QTRY_COMPARE(int(ui::openDialogs().size()), 2); // the licences on top, the about box stays
        QVERIFY(lastDialog()->findChild<QWidget *>(QStringLiteral("licencesPage")));
        click(lastDialog()->findChild<QPushButton *>(QStringLiteral("closeLicencesButton")));
        QTRY_COMPARE(int(ui::openDialogs().size()), 1);
        QCOMPARE(alertTitle(), QStringLiteral("Tavrel 2.4.1"));
    }

    // Every entry shows its name and licence whole and opens the licence's
    // text; "Schließen" stays in sight, also in a low window.
    void licencesOpenTheirTexts()
    {
        // A low window, so the licences list has to scroll.
        Fixture f(900, 520);
        f.signInWithProfile();
        pushRoot();
        auto *screen = push(new SettingsScreen);
        click(button(screen, "aboutButton"));
        click(alertButton("alertConfirm"));
        QTRY_COMPARE(int(ui::openDialogs().size()), 2);
        QWidget *page = lastDialog()->findChild<QWidget *>(QStringLiteral("licencesPage"));
        QVERIFY(page);
        Fixture::settle();
        // Visible and completely inside the window.
        auto inWindow = [&f](QWidget *w) {
            return w->isVisible() && f.window->rect().contains(QRect(w->mapTo(f.window.get(), QPoint(0, 0)), w->size()));
        };
        auto *close = page->findChild<QPushButton *>(QStringLiteral("closeLicencesButton"));
        QVERIFY(close);
        QVERIFY(inWindow(close));
        // The close button also stays inside the licences page.
        QVERIFY(page->rect().contains(QRect(close->mapTo(page, QPoint(0, 0)), close->size())));

        // One entry for each library and font, each with a phrase its licence text must contain.
        const QHash<QString, QString> phrases{
            {QStringLiteral("Qt"), QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE")},
            {QStringLiteral("QCoro"), QStringLiteral("Permission is hereby granted")},
            {QStringLiteral("nlohmann/json"), QStringLiteral("Permission is hereby granted")},
            {QStringLiteral("QtKeychain"), QStringLiteral("Redistribution and use")},
            {QStringLiteral("libvterm"), QStringLiteral("Permission is hereby granted")},
            {QStringLiteral("Material Icons"), QStringLiteral("Apache License")},
            {QStringLiteral("Manrope"), QStringLiteral("SIL OPEN FONT LICENSE")},
            {QStringLiteral("Baloo 2"), QStringLiteral("SIL OPEN FONT LICENSE")},
            {QStringLiteral("Noto Color Emoji"), QStringLiteral("SIL OPEN FONT LICENSE")},
        };
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("licencesScroll"));
        QVERIFY(scroll);
        const QList<QPushButton *> entries = page->findChildren<QPushButton *>(QStringLiteral("licenceEntry"));
        // As many entries as phrases.
        QCOMPARE(int(entries.size()), int(phrases.size()));
        for (QPushButton *entry : entries) {
            auto *name = entry->findChild<QLabel *>(QStringLiteral("licenceName"));
            auto *kind = entry->findChild<QLabel *>(QStringLiteral("licenceKind"));
            QVERIFY(name && kind);
            QVERIFY(!kind->text().isEmpty());
            // Scrolls the entry into view before its labels are measured.
            scroll->ensureWidgetVisible(entry);
            Fixture::settle();
            for (QLabel *l : {name, kind}) {
                // A label at least as wide as its size hint is not cut; its right edge must also
                // stay inside the viewport.
                QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
                QVERIFY2(l->mapTo(scroll->viewport(), QPoint(0, 0)).x() + l->width() <= scroll->viewport()->width(),
                         qPrintable(l->text()));
            }
            QVERIFY(inWindow(entry));
            // Qt's entry name has more after "Qt " and is looked up as "Qt". QtKeychain has no
            // space, so it keeps its own key.
            const QString key = name->text().startsWith(QLatin1String("Qt ")) ? QStringLiteral("Qt") : name->text();
            QVERIFY2(phrases.contains(key), qPrintable(key));

            // The licence text opens as a third dialog.
            click(entry);
            QTRY_COMPARE(int(ui::openDialogs().size()), 3);
            QWidget *textPage = lastDialog()->findChild<QWidget *>(QStringLiteral("licenceTextPage"));
            QVERIFY(textPage);
            // The text page is titled with the entry's name.
            QCOMPARE(textPage->findChild<QLabel *>(QStringLiteral("licenceTextTitle"))->text(), name->text());
            auto *text = textPage->findChild<QPlainTextEdit *>(QStringLiteral("licenceText"));
            QVERIFY(text);
            QVERIFY2(text->toPlainText().contains(phrases.value(key)), qPrintable(key));
            Fixture::settle();
            auto *closeText = textPage->findChild<QPushButton *>(QStringLiteral("closeLicenceTextButton"));
            QVERIFY(inWindow(closeText));
            click(closeText);
            // Closing the text returns to the list.
            QTRY_COMPARE(int(ui::openDialogs().size()), 2);
        }
        click(close);
        // Closing the list leaves only the about box.
        QTRY_COMPARE(int(ui::openDialogs().size()), 1);
        QVERIFY(alertTitle().startsWith(QLatin1String("Tavrel "))); // the about box stays
    }

    void aboutBoxBeforeThePackageInformation()
    {
        Fixture f;
        f.signInWithProfile();
        // The platform answers only later.
        engine::ReplyFn held;
        // Holds the reply, so the version is unknown while the about box opens.
        f.core.messenger.setMethodHandler(engine::channels::PackageInfo,
                                          [&held](const engine::MethodCall &, engine::ReplyFn reply) { held = reply; });
        pushRoot();
        auto *screen = push(new SettingsScreen);
        // Waits until the screen has asked for the package information.
        QTRY_VERIFY(bool(held));
        click(button(screen, "aboutButton"));
        // Before the answer the title uses "1.0.0".
        QCOMPARE(alertTitle(), QStringLiteral("Tavrel 1.0.0"));
        // An error answer keeps that value.
        held(engine::MethodResult::error(QStringLiteral("unavailable")));
        QCOMPARE(screen->version(), QStringLiteral("1.0.0"));
    }

    // ---- Demo data ----

    void demoAccountFillsTheScreens()
    {
        Fixture f;
        // Puts the demo account's replies on the fake backend and signs in with its token.
        demo::install(f.backend());
        f.core.signIn(QString::fromStdString(demo::kToken));
        QVERIFY(testing::runTask(f.tavrel()->getProfileData()).value_or(false));
        pushRoot();
        auto *profile = push(new ProfileScreen);
        // The demo profile fills the company row.
        QCOMPARE(profile->row(QStringLiteral("Firma"))->valueLabel()->text(), QStringLiteral("Berger Webdesign"));
        f.shoot(QStringLiteral("account_profile"));
        QTest::mouseClick(button(profile, "editProfileButton"), Qt::LeftButton);
        auto *edit = qobject_cast<ProfileEditScreen *>(shell::current());
        QVERIFY(edit);
        // The editor has loaded its own profile.
        QTRY_VERIFY(button(edit, "saveButton")->isVisible());
        QCOMPARE(input(edit, QStringLiteral("Land (ISO-Code, z.B. DE)"))->text(), QStringLiteral("DE"));
        f.shoot(QStringLiteral("account_profile_edit"));
        // Settings are pushed over the editor.
        auto *settings = push(new SettingsScreen);
        f.shoot(QStringLiteral("account_settings"));
        click(button(settings, "aboutButton"));
        f.shoot(QStringLiteral("account_about"));
        // Closes the about box before the security screen.
        ui::openDialogs().last()->close();

        // openSecurity starts again from a fresh root.
        SecurityScreen *security = openSecurity(f);
        QVERIFY(security);
        QVERIFY(!security->hasFailed());
        f.shoot(QStringLiteral("account_security"));
        // The demo has three app and three web sessions, and at least 30 history entries.
        QCOMPARE(int(security->appSessions().size()), 3);
        QCOMPARE(int(security->webSessions().size()), 3);
        QVERIFY(security->historyModel()->rowCount() >= 30);
        // Signing out one app session leaves two.
        click(visibleButtons(security, "revokeAppSessionButton").first());
        QTRY_COMPARE(int(security->appSessions().size()), 2);

        // The e-mail change screen over the security screen.
        auto *email = push(new EmailChangeScreen);
        QTRY_VERIFY(!email->isLoading());
        retype(email->findChild<QLineEdit *>(QStringLiteral("newAddressField")), QStringLiteral("mia@neu.example"));
        click(button(email, "requestCodeButton"));
        // A requested code moves the demo to step "old".
        QTRY_COMPARE(email->step(), QStringLiteral("old"));
        ui::openDialogs().last()->close();
        f.shoot(QStringLiteral("account_email_code"));
        // A wrong code.
        retype(email->findChild<QLineEdit *>(QStringLiteral("codeField")), QStringLiteral("000000"));
        click(button(email, "confirmCodeButton"));
        // The demo tells its code in the error text.
        QTRY_VERIFY(alertText().contains(QStringLiteral("123456")));
        // Cancelling the pending change brings back the start form, without a step.
        click(button(email, "cancelChangeButton"));
        ui::openDialogs().last()->close();
        QTRY_VERIFY(!email->step().has_value());
    }
};

// Creates the application and runs every private slot as a test; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestAccountScreens)
#include "test_account_screens.moc"
