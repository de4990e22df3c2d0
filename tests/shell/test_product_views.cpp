/*
 * Exercises the dashboard's product widgets and alerts against a fixture that provides a window, a
 * fake backend and a shared product state object reached through f.tavrel(). Each test builds a
 * Fixture at a chosen window width, pushes a screen or a page wrapping one widget onto the
 * navigator, settles the event loop, then drives it with simulated clicks, keys and state changes.
 * It checks text, geometry, navigation, clipboard contents and pixels. Data-driven slots take
 * their rows from a matching _data slot. Alert helpers read the most recently opened dialog, and
 * coroutine alerts are tracked through a shared flag rather than awaited.
 */
#include "support/wait_bound.h"
#include "shell_fixture.h"

#include "screens/dashboard/components/withdrawal_consent_checkbox.h"
#include "widget/credentials_card.h"
#include "screens/dashboard/gameserver/gameserver_backups_screen.h"
#include "screens/dashboard/hosted/backups_screen.h"
#include "screens/dashboard/rootserver/kvm_backups_screen.h"
#include "ui/list_view.h"
#include "screens/dashboard/components/duplicate_order_alert.h"
#include "screens/dashboard/components/email_verification_alert.h"
#include "screens/dashboard/components/renew_button.h"
#include "screens/dashboard/components/suspension_banner.h"
#include "widget/tap_area.h"
#include "widget/action_grid.h"
#include "widget/inset_card.h"
#include "screens/destinations.h"
#include "ui/page.h"
#include "models/product_type.h"
#include "theme/app_theme.h"

#include <QScrollArea>
#include <climits>
#include "ui/spinner.h"

#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using testing::FakeReply;
using shell::Fixture;

namespace {

// Awaits an alert in a coroutine of its own (arguments by value, nothing
// captured), then sets the flag.
QCoro::Task<void> flagWhenDone(QCoro::Task<void> alert, std::shared_ptr<bool> done)
{
    // The test calls this without awaiting it. Holding the flag through a shared_ptr keeps the
    // bool alive for the coroutine even after the calling test's own copy has gone out of scope.
    co_await std::move(alert);
    *done = true;
}

// Wraps one widget as a screen, with the content at the top and a stretch below so it keeps its
// natural height. It pushes the wrapper, settles, and returns it so tests can compare it with
// shell::current() after navigating.
QWidget *page(QWidget *content)
{
    auto *p = new QWidget;
    p->setObjectName(QStringLiteral("page"));
    auto *col = new QVBoxLayout(p);
    col->addWidget(content);
    col->addStretch();
    ui::Navigator::instance().pushScreen(p);
    Fixture::settle();
    return p;
}

// Looks only in the last entry of ui::openDialogs(), the dialog opened most recently. It returns
// null when no dialog is open or that dialog has no button of that object name.
QPushButton *alertButton(const char *name)
{
    const auto open = ui::openDialogs();
    return open.isEmpty() ? nullptr : open.last()->widget()->findChild<QPushButton *>(QLatin1String(name));
}

// Same lookup as alertButton, but for a label. It gives an empty string when there is no dialog or
// no such label, so comparisons fail cleanly instead of crashing.
QString alertText(const char *name)
{
    const auto open = ui::openDialogs();
    auto *l = open.isEmpty() ? nullptr : open.last()->widget()->findChild<QLabel *>(QLatin1String(name));
    return l ? l->text() : QString();
}

// Reads the label inside the "toast" overlay. It returns an empty string while no toast is shown,
// which lets QTRY_COMPARE poll until the expected message appears.
QString toastText()
{
    QWidget *t = shell::overlay("toast");
    auto *l = t ? t->findChild<QLabel *>(QStringLiteral("toastText")) : nullptr;
    return l ? l->text() : QString();
}

void tapBeside()
{
    // Clicks at (3,3) of the top dialog's widget, near its corner. The tests use this as a tap
    // outside the alert's content, and it closes the dialog. It requires a dialog to be open,
    // because last() on an empty list is undefined.
    QTest::mouseClick(ui::openDialogs().last()->widget(), Qt::LeftButton, {}, QPoint(3, 3));
}

} // namespace

// Qt Test runs each private slot as a test case. A slot whose name ends in _data fills the table
// that the same-named slot reads with QFETCH, once per row.
class TestProductViews : public QObject {
    Q_OBJECT
private slots:
    // In these rows the card is hidden only without a user and without a suspension. A suspended
    // card with no user shows the unavailable note in place of the rows, and the credential rows
    // appear exactly when a user is given.
    void credentialsCard_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("suspended");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("rows");
        QTest::newRow("no user") << "" << false << false << false;
        QTest::newRow("no user, suspended") << "" << true << true << false;
        QTest::newRow("user") << "admin" << false << true << true;
        QTest::newRow("user, suspended") << "admin" << true << true << true;
    }
    // Runs one table row. Rows that show credentials go on through copying, sign-out clearing,
    // reveal and value updates. The other rows stop after the visibility checks.
    void credentialsCard()
    {
        QFETCH(QString, user);
        QFETCH(bool, suspended);
        QFETCH(bool, visible);
        QFETCH(bool, rows);
        Fixture f(700);
        ui::clock::setScale(1); // toasts stay long enough to read
        auto *card = new CredentialsCard(user, QStringLiteral("geheim-123"), suspended);
        page(card);
        QCOMPARE(!card->isHidden(), visible);
        // The unavailable label must exist only in the visible-without-rows case. In every other
        // row it must be absent, not merely hidden.
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("credentialsUnavailable")) != nullptr, visible && !rows);
        if (visible && !rows)
            QCOMPARE(card->findChild<QLabel *>(QStringLiteral("credentialsUnavailable"))->text(),
                     QStringLiteral("Während der Sperre nicht verfügbar."));
        // Without credential rows there are no copy or reveal buttons to drive, so the row ends
        // here.
        if (!rows)
            return;
        // The mask is eight U+2022 characters no matter how long the password is. Here the
        // password has ten characters and the mask still has eight.
        QCOMPARE(card->passwordText(), QString(8, QChar(0x2022)));
        // The masked password is copied as it is.
        QTest::mouseClick(card->copyPasswordButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("geheim-123"));
        QCOMPARE(toastText(), QStringLiteral("Passwort kopiert"));
        // Marked so clipboard managers keep it out of their history.
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")),
                 QByteArray("secret"));
        // Sign-out takes it off the clipboard.
        QVERIFY(testing::runTask(f.tavrel()->reset()));
        // The clipboard is empty after reset because the text placed there was the marked
        // password.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        QTest::mouseClick(card->copyUserButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), user);
        // Copying the user name must not carry the password-manager hint. That is why the
        // following reset leaves the user name on the clipboard.
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
        QCOMPARE(toastText(), QStringLiteral("Benutzer kopiert"));
        // Sign-out leaves what is no secret of ours.
        QVERIFY(testing::runTask(f.tavrel()->reset()));
        QCOMPARE(QGuiApplication::clipboard()->text(), user);
        QTest::mouseClick(card->revealButton(), Qt::LeftButton);
        Fixture::settle();
        // Settling first lets the reveal take effect before the state and text are read.
        QVERIFY(card->isPasswordShown());
        QCOMPARE(card->passwordText(), QStringLiteral("geheim-123"));
        f.shoot(QStringLiteral("credentials_card"));
        // New values keep the reveal state.
        card->setValues(user, QStringLiteral("neu"), suspended);
        QCOMPARE(card->passwordText(), QStringLiteral("neu"));
        // A second press on reveal masks the new value again, so the reveal button toggles.
        QTest::mouseClick(card->revealButton(), Qt::LeftButton);
        QCOMPARE(card->passwordText(), QString(8, QChar(0x2022)));
    }

    void suspensionBanner_data()
    {
        // Across these rows, the time line appears only when both a last day and a day count are
        // given. "Tag" and "Tage" follow the count, with 1 taking "Tag" and 0 taking "Tage".
        // Unknown reason codes get the generic text. Only the rows that lead to tickets use the
        // outlined button.
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("lastDay");
        QTest::addColumn<int>("daysLeft"); // -1: none
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<int>("destination");
        QTest::newRow("payment_due, 1 day") << "payment_due" << "2025-03-07" << 1
                                            << "Für dein Produkt steht eine Zahlung aus."
                                            << "Zeit bis einschließlich 07.03.2025 (noch 1 Tag)"
                                            << "Guthaben aufladen" << true << int(Destination::charge);
        QTest::newRow("payment_due, 0 days") << "payment_due" << "2025-03-07" << 0
                                             << "Für dein Produkt steht eine Zahlung aus."
                                             << "Zeit bis einschließlich 07.03.2025 (noch 0 Tage)"
                                             << "Guthaben aufladen" << true << int(Destination::charge);
        QTest::newRow("chargeback") << "chargeback" << "2025-03-07" << 5
                                    << "Dein Produkt wurde wegen einer Rückbuchung gesperrt."
                                    << "Zeit bis einschließlich 07.03.2025 (noch 5 Tage)"
                                    << "Guthaben aufladen" << true << int(Destination::charge);
        QTest::newRow("not_renewed, no days") << "not_renewed" << "2025-03-07" << -1
                                              << "Dein Produkt wurde nicht rechtzeitig verlängert." << ""
                                              << "Jetzt verlängern" << true << int(Destination::renew);
        QTest::newRow("abuse, no last day") << "abuse" << "" << 3 << "Dein Produkt wurde wegen Missbrauchs gesperrt."
                                            << "" << "Support kontaktieren" << false << int(Destination::tickets);
        QTest::newRow("banned") << "banned" << "" << -1 << "Dein Produkt wurde gesperrt." << ""
                                << "Support kontaktieren" << false << int(Destination::tickets);
        QTest::newRow("other code") << "fraud_check" << "" << -1 << "Dein Produkt wurde gesperrt." << ""
                                    << "Support kontaktieren" << false << int(Destination::tickets);
    }
    // Starts with no suspension, sets the three suspension fields, waits for the banner to build
    // its button, then checks text and style. It follows the button, returns, and finally clears
    // the reason to see the banner hide again.
    void suspensionBanner()
    {
        QFETCH(QString, reason);
        QFETCH(QString, lastDay);
        QFETCH(int, daysLeft);
        QFETCH(QString, text);
        QFETCH(QString, time);
        QFETCH(QString, button);
        QFETCH(bool, filled);
        QFETCH(int, destination);
        Fixture f(700);
        shell::labelledDestinations();
        auto *banner = new SuspensionBanner;
        QWidget *p = page(banner);
        // Nothing is set yet, so the banner must start hidden.
        QVERIFY(banner->isHidden()); // not suspended: nothing
        // The table encodes "absent" as an empty string and -1. Both become std::nullopt here, so
        // for example daysLeft -1 leaves suspensionDaysLeft unset.
        f.tavrel()->suspensionLastDay = lastDay.isEmpty() ? std::nullopt : std::optional(lastDay);
        f.tavrel()->suspensionDaysLeft = daysLeft < 0 ? std::nullopt : std::optional(daysLeft);
        f.tavrel()->suspensionReason = reason;
        // The banner updates after the fields change, not at once, so the test polls until the
        // action button exists.
        QTRY_VERIFY(banner->actionButton());
        QVERIFY(!banner->isHidden());
        QCOMPARE(banner->reasonLabel()->text(), text);
        // timeLabel() can be null when no time line is built. An empty expected string covers both
        // a missing label and one with no text.
        QCOMPARE(banner->timeLabel() ? banner->timeLabel()->text() : QString(), time);
        QCOMPARE(banner->actionButton()->text(), button);
        // The only style the test knows is "outlined". Any other value of the kind property counts
        // as filled.
        QCOMPARE(banner->actionButton()->property("kind").toString() != QLatin1String("outlined"), filled);
        if (reason == QLatin1String("payment_due") && daysLeft == 1)
            f.shoot(QStringLiteral("suspension_banner"));
        QTest::mouseClick(banner->actionButton(), Qt::LeftButton);
        // The button must have navigated to the row's destination, and back must return exactly to
        // the page holding the banner.
        QCOMPARE(shell::currentName(), shell::destinationName(Destination(destination)));
        ui::Navigator::instance().back();
        QCOMPARE(shell::current(), p);
        f.tavrel()->suspensionReason = std::nullopt;
        // Clearing only the reason is enough to hide the banner, even though the last day and day
        // count may still be set.
        QTRY_VERIFY(banner->isHidden());
    }

    // On every product screen the cards, the tiles and "Verlängern" share one
    // left and one right edge, at the same width on all of them.
    void productScreensLineUp_data()
    {
        // Five product screens, each at 380 and 1400 pixels wide, give ten rows. The web
        // destination is paired with the "paperless" type string.
        QTest::addColumn<int>("destination");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("width");
        const QList<std::pair<Destination, QString>> screens{{Destination::productKvm, "kvm"},
                                                             {Destination::productGameserver, "gameserver"},
                                                             {Destination::productDomain, "domain"},
                                                             {Destination::productMatrix, "matrix"},
                                                             {Destination::productWeb, "paperless"}};
        for (const auto &[destination, type] : screens)
            for (int width : {380, 1400})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(type).arg(width)))
                    << int(destination) << type << width;
    }
    // Fills the shared product state with one active product, opens its screen, and collects the
    // left and right edges of every visible card, the tile block and the renew button. It then
    // requires all of them to match and checks that the shared column has the expected width and
    // is centred in the viewport.
    void productScreensLineUp()
    {
        QFETCH(int, destination);
        QFETCH(QString, type);
        QFETCH(int, width);
        Fixture f(width);
        f.signInWithProfile();
        Tavrel *t = f.tavrel();
        // Every field a product screen might read is filled, so each screen type shows its full
        // set of cards.
        t->productId = QStringLiteral("12");
        t->productType = product_type::parse(type);
        t->productName = QStringLiteral("Mein Produkt");
        t->status = ProductStatus::active;
        t->statusRaw = QStringLiteral("active");
        t->price = 9.5;
        t->expire = QStringLiteral("2027-02-01");
        t->ip = QStringLiteral("203.0.113.10");
        t->url = QStringLiteral("https://chat.example.org");
        t->manageUrl = QStringLiteral("https://panel.example.org");
        t->adminUser = QStringLiteral("admin");
        t->adminPassword = QStringLiteral("geheim");
        QWidget *screen = createScreen(Destination(destination));
        QVERIFY(screen);
        ui::Navigator::instance().pushScreen(screen);
        Fixture::settle();
        QTRY_VERIFY(screen->isVisible());
        // The second settle runs after the screen is visible, so the geometry read below comes
        // from the final layout and not the one used before showing.
        Fixture::settle();

        // Left and right edge of each visible part, in the screen's coordinates.
        QList<std::pair<QString, std::pair<int, int>>> edges;
        // QRect::right() is left + width - 1. A widget 300 wide at x = 40 therefore records (40,
        // 339), and equal pairs mean the same pixel columns.
        auto add = [&](const QString &what, QWidget *w) {
            const QRect r(w->mapTo(screen, QPoint(0, 0)), w->size());
            edges.append({what, {r.left(), r.right()}});
        };
        for (InsetCard *card : screen->findChildren<InsetCard *>())
            if (card->isVisible())
                add(card->objectName(), card->card());
        auto *grid = screen->findChild<ActionGrid *>();
        QVERIFY(grid);
        QList<ActionTile *> tiles = grid->tiles();
        QVERIFY(tiles.size() >= 2);
        // The tiles count as one block. The smallest left and the largest right over all tiles
        // give the span of the whole grid.
        int left = INT_MAX, right = INT_MIN;
        for (ActionTile *tile : tiles) {
            const QRect r(tile->mapTo(screen, QPoint(0, 0)), tile->size());
            left = qMin(left, r.left());
            right = qMax(right, r.right());
        }
        edges.append({QStringLiteral("tiles"), {left, right}});
        // The renew button is compared only when the screen has one and shows it.
        if (auto *renew = screen->findChild<QPushButton *>(QStringLiteral("renewButtonButton")); renew && renew->isVisible())
            add(QStringLiteral("Verlängern"), renew);
        // The tile span is always present, so this requires at least one card or button to compare
        // it with.
        QVERIFY(edges.size() >= 2);
        // Every entry is compared with the first. On failure the message names both parts and
        // their pixel ranges.
        for (const auto &[what, edge] : edges)
            QVERIFY2(edge == edges.first().second,
                     qPrintable(QStringLiteral("%1 %2..%3, %4 %5..%6")
                                    .arg(what).arg(edge.first).arg(edge.second)
                                    .arg(edges.first().first).arg(edges.first().second.first)
                                    .arg(edges.first().second.second)));
        // The same column on every product screen: as wide as the window
        // allows, up to the product column, and centred.
        auto *page = qobject_cast<ui::Page *>(screen);
        QVERIFY(page && page->scrollArea());
        QWidget *viewport = page->scrollArea()->viewport();
        // For example, if the viewport is 380 wide and kProductColumn is at least 332, the column
        // is 332. The shared span must then be 300 pixels, counting both edge pixels.
        const int column = qMin(theme::kProductColumn, viewport->width() - 48);
        QCOMPARE(edges.first().second.second - edges.first().second.first + 1, column - 32);
        const int leftInView = viewport->mapFrom(screen, QPoint(edges.first().second.first, 0)).x();
        const int rightInView = viewport->mapFrom(screen, QPoint(edges.first().second.second, 0)).x();
        // Centring compares the gap left of the span with the gap right of it, allowing 1 pixel
        // for an odd remainder. A 300-pixel span in a 380-pixel viewport starts at 40 and ends at
        // 339, so both gaps are 40.
        QVERIFY(qAbs(leftInView - (viewport->width() - 1 - rightInView)) <= 1);
        f.shoot(QStringLiteral("product_%1_%2").arg(type).arg(width));
        ui::Navigator::instance().back();
    }

    // However the user takes the revealed password from the card, it reaches
    // the clipboard only as the marked secret that sign-out clears, or not at
    // all, and never the mouse selection; what the user copied since stays.
    void passwordLeavesTheCardOnlyAsSecret_data()
    {
        // Each step in "how" is matched by prefix or suffix. "drag, ctrl+c" selects by dragging
        // and then presses Ctrl+C, and plain "drag" only selects.
        QTest::addColumn<QString>("how");
        QTest::newRow("copy button") << "button";
        QTest::newRow("copy button, then the user copies other text") << "button, other";
        QTest::newRow("selected with the mouse, Ctrl+C") << "drag, ctrl+c";
        QTest::newRow("clicked, Ctrl+A, Ctrl+C") << "ctrl+a, ctrl+c";
        QTest::newRow("selected with the mouse, the context menu's copy") << "drag, menu";
        QTest::newRow("selected with the mouse: the selection clipboard") << "drag";
    }
    // Reveals a password, puts a known text on the clipboard and the selection, performs one way
    // of copying, and then checks that the password is either absent or carries the secret mark.
    // It then signs out and checks what is left behind.
    void passwordLeavesTheCardOnlyAsSecret()
    {
        QFETCH(QString, how);
        Fixture f(700);
        const QString password = QStringLiteral("Xq7vLm2pR9sT4wZ");
        auto *card = new CredentialsCard(QStringLiteral("root"), password, false);
        page(card);
        QTest::mouseClick(card->revealButton(), Qt::LeftButton);
        QTRY_COMPARE(card->passwordText(), password);
        Fixture::settle();
        QLabel *label = nullptr;
        for (QLabel *l : card->findChildren<QLabel *>(QStringLiteral("credentialsPassword")))
            if (l->isVisible())
                label = l; // the rows before the reveal go on the next turn
        QVERIFY(label);
        QCOMPARE(label->text(), password);

        QClipboard *clipboard = QGuiApplication::clipboard();
        // "vorher" marks the clipboard as untouched. Finding it later shows that the attempt
        // copied nothing.
        clipboard->setText(QStringLiteral("vorher"));
        // Only X11 and Wayland have one; elsewhere the label's own selection
        // is what would go there.
        const bool hasSelection = clipboard->supportsSelection();
        if (hasSelection)
            clipboard->setText(QStringLiteral("vorher"), QClipboard::Selection);

        // The drag runs from x = 1 to width - 2 along the vertical middle, covering the whole
        // text.
        const QPoint from(1, label->height() / 2);
        const QPoint to(label->width() - 2, label->height() / 2);
        if (how.startsWith(QLatin1String("button")))
            QTest::mouseClick(card->copyPasswordButton(), Qt::LeftButton);
        if (how.startsWith(QLatin1String("drag"))) {
            QTest::mousePress(label, Qt::LeftButton, {}, from);
            // The move is built by hand so that it carries the held left button, which a drag
            // selection needs between press and release.
            QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(label->mapToGlobal(to)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(label, &move);
            QTest::mouseRelease(label, Qt::LeftButton, {}, to);
        }
        if (how.startsWith(QLatin1String("ctrl+a"))) {
            // The click gives the label focus before Ctrl+A, so the key reaches it.
            QTest::mouseClick(label, Qt::LeftButton, {}, to);
            QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
        }
        if (how.endsWith(QLatin1String("ctrl+c")))
            QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        if (how.endsWith(QLatin1String("menu"))) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, to, label->mapToGlobal(to));
            QApplication::sendEvent(label, &event);
            // A menu deletes itself once closed.
            QPointer<QMenu> menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (menu) {
                for (QAction *action : menu->actions())
                    if (action->objectName() == QLatin1String("edit-copy"))
                        action->trigger();
                // Triggering may already have closed and deleted the menu, so the QPointer is
                // checked again before closing it.
                if (menu)
                    menu->close();
            }
        }
        Fixture::settle();

        const bool copied = clipboard->text() == password;
        // If the clipboard holds the password at all, it must carry the password-manager hint of
        // "secret".
        QVERIFY2(!copied || clipboard->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")) == "secret",
                 "the password is on the clipboard without the mark");
        // The copy button must copy. Every other way may either copy the marked secret or leave
        // "vorher" alone, but never put anything else there.
        if (how.startsWith(QLatin1String("button")))
            QVERIFY(copied);
        else
            QVERIFY2(copied || clipboard->text() == QLatin1String("vorher"), qPrintable(clipboard->text()));
        // Whatever the method, the label must not end up with the password selected.
        QVERIFY2(!label->selectedText().contains(password), "the password is selected");
        if (hasSelection)
            QVERIFY2(clipboard->text(QClipboard::Selection) != password, "the password is in the selection");
        // These rows stand for the user copying their own text after the password, which sign-out
        // must not remove.
        if (how.endsWith(QLatin1String("other")))
            clipboard->setText(QStringLiteral("eigene Notiz"));

        QVERIFY(testing::runTask(f.tavrel()->reset()));
        // Expected after sign-out: the user's own note survives. Otherwise a copied password
        // leaves an empty clipboard, and an attempt that copied nothing leaves "vorher".
        const QString afterwards = how.endsWith(QLatin1String("other")) ? QStringLiteral("eigene Notiz")
                                   : copied                              ? QString()
                                                                         : QStringLiteral("vorher");
        QCOMPARE(clipboard->text(), afterwards);
        if (hasSelection)
            QVERIFY(clipboard->text(QClipboard::Selection) != password);
        ui::Navigator::instance().back();
    }

    // A revealed password shows whole in the card, also in a narrow window,
    // and the reveal button stays where it was pressed.
    void revealedPasswordShowsWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1400;
        QTest::newRow("narrow") << 380;
    }
    // Reveals a long password at each width. It checks that the reveal button did not move and
    // that both credential labels lie inside the card and are at least as wide as their text's
    // advance width.
    void revealedPasswordShowsWhole()
    {
        QFETCH(int, width);
        Fixture f(width);
        const QString password = QStringLiteral("Xq7-vLm2#pR9sT4wZ");
        auto *card = new CredentialsCard(QStringLiteral("admin@chat.example.org"), password, false);
        page(card);
        // The position is taken in window coordinates before the reveal, so any shift caused by
        // the reveal relayout shows up as a mismatch.
        const QPoint pressed = card->revealButton()->mapTo(f.window.get(), QPoint(0, 0));
        QTest::mouseClick(card->revealButton(), Qt::LeftButton);
        QTRY_COMPARE(card->passwordText(), password);
        Fixture::settle();
        QCOMPARE(card->revealButton()->mapTo(f.window.get(), QPoint(0, 0)), pressed);
        for (const char *name : {"credentialsPassword", "credentialsUser"}) {
            QLabel *label = nullptr;
            for (QLabel *l : card->findChildren<QLabel *>(QLatin1String(name)))
                if (l->isVisible())
                    label = l; // the rows before the reveal go on the next turn
            QVERIFY2(label, name);
            const QRect shown(label->mapTo(card, QPoint(0, 0)), label->size());
            // Being inside the card's rect and wide enough for the full text advance together mean
            // nothing is clipped or elided.
            QVERIFY2(card->rect().contains(shown), name);
            QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()), name);
        }
        f.shoot(QStringLiteral("credentials_revealed_%1").arg(width));
    }

    // The root server and a hosted product with the same access data show
    // the same card, pixel for pixel.
    void credentialsCardsMatch_data()
    {
        // An empty password also empties adminUser below, so both screens lack credentials in the
        // same way.
        QTest::addColumn<QString>("password"); // empty: none known
        QTest::addColumn<bool>("suspended");
        QTest::addColumn<bool>("reveal");
        QTest::addColumn<int>("width");
        QTest::newRow("masked") << "Geheim-1lI0O" << false << false << 1400;
        QTest::newRow("revealed") << "Geheim-1lI0O" << false << true << 1400;
        QTest::newRow("suspended, nothing known") << "" << true << false << 1400;
        // Tall enough that neither page scrolls: a scroll bar narrows a column.
        QTest::newRow("narrow") << "Geheim-1lI0O" << false << false << 380;
    }
    void credentialsCardsMatch()
    {
        QFETCH(QString, password);
        QFETCH(bool, suspended);
        QFETCH(bool, reveal);
        QFETCH(int, width);
        // Narrow windows get a height of 2400, so neither screen scrolls and gets a narrower
        // column.
        Fixture f(width, width < 700 ? 2400 : 860);
        f.signInWithProfile();
        Tavrel *t = f.tavrel();
        t->productId = QStringLiteral("12");
        t->productName = QStringLiteral("Mein Produkt");
        t->status = ProductStatus::active;
        t->expire = QStringLiteral("2027-02-01");
        // The root-server and the hosted fields get the same values, so any difference in the
        // grabbed cards comes from drawing, not from data.
        t->suspensionReason = suspended ? std::optional<QString>(QStringLiteral("not_renewed")) : std::nullopt;
        t->kvmRootPassword = password;
        t->adminUser = password.isEmpty() ? QString() : QStringLiteral("root");
        t->adminPassword = password;
        QList<QImage> cards;
        for (const auto &[destination, type] : {std::pair{Destination::productKvm, QStringLiteral("kvm")},
                                                std::pair{Destination::productMatrix, QStringLiteral("matrix")}}) {
            // The product type is switched before each createScreen, so the same state yields
            // first the root-server screen and then the hosted one.
            t->productType = product_type::parse(type);
            QWidget *screen = createScreen(destination);
            QVERIFY(screen);
            ui::Navigator::instance().pushScreen(screen);
            QTRY_VERIFY(screen->isVisible());
            auto *card = screen->findChild<CredentialsCard *>();
            QVERIFY2(card, qPrintable(type));
            QTRY_VERIFY(card->isVisible());
            if (reveal) {
                QTest::mouseClick(card->revealButton(), Qt::LeftButton);
                QTRY_COMPARE(card->passwordText(), password);
            }
            // The focus ring shows where the focus is, not how the card looks.
            if (QWidget *focused = QApplication::focusWidget())
                focused->clearFocus();
            Fixture::settle();
            // The card alone is grabbed after the focus is cleared and the layout settled, then
            // the test goes back before opening the next screen.
            cards << card->grab().toImage();
            ui::Navigator::instance().back();
            Fixture::settle();
        }
        // Sizes are compared first so a width difference gives a clearer failure than unequal
        // images.
        QCOMPARE(cards.at(0).size(), cards.at(1).size());
        QVERIFY(cards.at(0) == cards.at(1));
    }

    // The root server's, the game server's and a hosted product's backup
    // lists draw their rows alike: the same card in the same column, with
    // the same badge.
    void backupListsLookAlike_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1400;
        QTest::newRow("narrow") << 380;
    }
    // Serves each backup endpoint one entry in its own JSON shape, opens the three backup screens
    // in turn, and records the first row's rectangle and a left strip of its pixels. It requires
    // all three to be equal to the first.
    void backupListsLookAlike()
    {
        QFETCH(int, width);
        Fixture f(width);
        f.signInWithProfile();
        f.tavrel()->productId = QStringLiteral("12");
        // The three replies differ in field names and formats on purpose. Only the drawn row is
        // compared.
        f.backend().on("GET", "products/kvm/12/backups",
                       FakeReply::success({{"backups", {{{"ctime", 1700000000}, {"size", 1073741824}, {"format", "vma"}}}}}));
        f.backend().on("GET", "products/gameserver/12/backups",
                       FakeReply::success({{"backups", {{{"uuid", "u1"}, {"name", "Vor Update"}, {"bytes", 1073741824}}}}}));
        f.backend().on("GET", "products/matrix/12/backups",
                       FakeReply::success({{"backups", {{{"id", 1}, {"created_at", "2026-12-01"}}}}}));
        struct Seen {
            QRect row;   // in the screen's coordinates
            QImage left; // the card's edge and badge, up to where its title starts
        };
        QList<std::pair<QString, Seen>> seen;
        const QList<std::pair<QString, std::function<QWidget *()>>> screens{
            {QStringLiteral("root server"), [] { return new KvmBackupsScreen; }},
            {QStringLiteral("game server"), [] { return new GameServerBackupsScreen; }},
            {QStringLiteral("matrix"), [] { return new MatrixBackupsScreen; }}};
        for (const auto &[name, make] : screens) {
            QWidget *screen = make();
            ui::Navigator::instance().pushScreen(screen);
            QTRY_VERIFY(screen->isVisible());
            auto *list = screen->findChild<ui::ListView *>();
            QVERIFY2(list, qPrintable(name));
            // The list must reach its List state, which means the reply was loaded, before any row
            // geometry exists.
            QTRY_COMPARE(list->state(), ui::ListView::State::List);
            Fixture::settle();
            ui::RowsView *rows = list->rowsView();
            const QRect r = rows->visualRect(rows->model()->index(0, 0));
            QVERIFY2(r.isValid(), qPrintable(name));
            // The strip is 64 pixels wide from the row's left edge and spans the full row height.
            const QRect strip(r.left(), r.top(), 12 + 40 + 12, r.height());
            seen.append({name, {QRect(rows->mapTo(screen, r.topLeft()), r.size()), rows->grab(strip).toImage()}});
            ui::Navigator::instance().back();
            Fixture::settle();
        }
        for (const auto &[name, s] : seen) {
            // The row must sit at the same place and size in screen coordinates on every screen,
            // and its left strip must match pixel for pixel.
            QVERIFY2(s.row == seen.first().second.row,
                     qPrintable(QStringLiteral("%1 %2,%3 %4x%5").arg(name).arg(s.row.x()).arg(s.row.y())
                                    .arg(s.row.width()).arg(s.row.height())));
            QVERIFY2(s.left == seen.first().second.left, qPrintable(name));
        }
    }

    // The button reads "Verlängern", is 60 pixels tall, and a click makes the renew destination
    // current.
    void renewButtonOpensTheRenewal()
    {
        Fixture f(700);
        shell::labelledDestinations();
        auto *renew = new RenewButton;
        page(renew);
        QCOMPARE(renew->button()->text(), QStringLiteral("Verlängern"));
        QCOMPARE(renew->button()->height(), 60);
        QTest::mouseClick(renew->button(), Qt::LeftButton);
        QCOMPARE(shell::currentName(), shell::destinationName(Destination::renew));
    }

    // The callback records each value, stores it, and writes it back with setValue, as an owner
    // rebuilding the box would. Toggling by text tap, by click on the box, and by Space each
    // report one value.
    void consentCheckbox()
    {
        Fixture f(700);
        bool consent = false;
        QList<bool> calls;
        // Declared before construction so the lambda can capture it by reference and reach the
        // finished box when it runs.
        WithdrawalConsentCheckbox *box = nullptr;
        box = new WithdrawalConsentCheckbox(consent, [&](bool v) {
            calls << v;
            consent = v;
            box->setValue(v);
        });
        page(box);
        QCOMPARE(box->textLabel()->text(), WithdrawalConsentCheckbox::kText);
        QCOMPARE(box->hintLabel()->text(), WithdrawalConsentCheckbox::kHint);
        // A tap on the text toggles too.
        QTest::mouseClick(box->row(), Qt::LeftButton, {}, box->textLabel()->geometry().center());
        // A click on the text area, not the box, reports true.
        QCOMPARE(calls, QList<bool>({true}));
        QVERIFY(box->checkBox()->isChecked());
        // The click lands 8 pixels in from the checkbox's left edge at its vertical middle.
        QTest::mouseClick(box->checkBox(), Qt::LeftButton, {}, QPoint(8, box->checkBox()->height() / 2));
        QCOMPARE(calls, QList<bool>({true, false}));
        QVERIFY(!box->checkBox()->isChecked());
        box->checkBox()->setFocus();
        QTest::keyClick(box->checkBox(), Qt::Key_Space);
        QCOMPARE(calls, QList<bool>({true, false, true}));
        f.shoot(QStringLiteral("consent_checkbox"));
        // Without the owner's rebuild the box keeps showing the held value.
        WithdrawalConsentCheckbox fixed(false, [&](bool v) { calls << v; });
        fixed.checkBox()->click();
        QVERIFY(!fixed.checkBox()->isChecked());
    }

    // The product list is reloaded before the alert appears. Confirming completes the alert task
    // and also closes the order screen, leaving the page beneath it current.
    void duplicateOrderAlertClosesTheOrderScreen()
    {
        Fixture f(700);
        f.core.signIn();
        f.backend().on("GET", "products", FakeReply::success(nlohmann::ordered_json::array({
                                              {{"id", 9}, {"type", "kvm"}, {"status", "pending"}}})));
        QWidget *below = page(new QLabel("Dashboard"));
        QWidget *order = page(new QLabel("Bestellung"));
        auto done = std::make_shared<bool>(false);
        // The task is not awaited. The flag shows when it finishes while the test goes on
        // clicking.
        flagWhenDone(showDuplicateOrderAlert(order), done);
        QTRY_COMPARE(ui::openDialogs().size(), 1);
        // One product from the fake reply is already in the state when the dialog opens.
        QCOMPARE(f.tavrel()->products.value().size(), 1); // reloaded before the alert
        QCOMPARE(alertText("alertTitle"), QStringLiteral("Bereits unterwegs"));
        QCOMPARE(alertText("alertText"),
                 QStringLiteral("Diese Bestellung läuft schon oder wurde gerade angelegt. Schau in deiner Produktliste nach."));
        QCOMPARE(alertButton("alertConfirm")->text(), QStringLiteral("Okay"));
        QVERIFY(!*done);
        QTest::mouseClick(alertButton("alertConfirm"), Qt::LeftButton);
        QTRY_VERIFY(*done);
        QCOMPARE(shell::current(), below);
    }

    // A failed product reload still shows the alert. Tapping beside it closes only the dialog and
    // leaves the order screen current.
    void duplicateOrderAlertTapBesideClosesOnlyTheAlert()
    {
        Fixture f(700);
        f.core.signIn();
        f.backend().on("GET", "products", FakeReply::error("kaputt", 500)); // shown all the same
        page(new QLabel("Dashboard"));
        QWidget *order = page(new QLabel("Bestellung"));
        showDuplicateOrderAlert(order);
        QTRY_COMPARE(ui::openDialogs().size(), 1);
        tapBeside();
        QVERIFY(ui::openDialogs().isEmpty());
        QCOMPARE(shell::current(), order);
    }

    // The product reply is delayed by 150 ms, and the order screen is closed before it arrives.
    // The alert task then finishes without ever opening a dialog.
    void duplicateOrderAlertNotAfterTheScreenClosed()
    {
        Fixture f(700);
        f.core.signIn();
        f.backend().on("GET", "products", FakeReply::success(nlohmann::ordered_json::array()).withDelay(150));
        page(new QLabel("Dashboard"));
        QWidget *order = page(new QLabel("Bestellung"));
        auto done = std::make_shared<bool>(false);
        flagWhenDone(showDuplicateOrderAlert(order), done);
        ui::Navigator::instance().back();
        QTRY_VERIFY(*done);
        QVERIFY(ui::openDialogs().isEmpty());
    }

    // Three replies are queued for the same endpoint, and the toasts show they are served in
    // registration order. The first is held behind a gate, so the second request answers first.
    // The third is a 429 error whose message becomes the toast.
    void emailVerificationAlertResends()
    {
        Fixture f(700);
        ui::clock::setScale(1); // toasts stay long enough to read
        f.core.signIn();
        f.backend().on("POST", "email/verification-notification",
                       FakeReply::success({{"verified", false}}).afterGate(QStringLiteral("first")));
        f.backend().on("POST", "email/verification-notification", FakeReply::success({{"verified", true}}));
        f.backend().on("POST", "email/verification-notification", FakeReply::error("Zu viele Versuche.", 429));
        QWidget *screen = page(new QLabel("Aufladen"));
        auto done = std::make_shared<bool>(false);
        flagWhenDone(showEmailVerificationRequiredAlert(screen, QStringLiteral("Bitte bestätige zuerst deine E-Mail.")), done);
        QCOMPARE(ui::openDialogs().size(), 1);
        QCOMPARE(alertText("alertTitle"), QStringLiteral("E-Mail bestätigen"));
        QCOMPARE(alertText("alertText"), QStringLiteral("Bitte bestätige zuerst deine E-Mail."));
        QPushButton *resend = alertButton("alertConfirm");
        QCOMPARE(resend->text(), QStringLiteral("Link erneut senden"));
        // The alert has only the resend button and no cancel button. Closing it is left to a tap
        // beside it.
        QVERIFY(!alertButton("alertCancel"));
        f.shoot(QStringLiteral("email_verification_alert"));
        QTest::mouseClick(resend, Qt::LeftButton);
        QTRY_COMPARE(f.backend().count("POST", "email/verification-notification"), 1);
        // Pressed again while the first is still out: a second request, and
        // each shows its own toast.
        QVERIFY(resend->isEnabled());
        // The button stays enabled while the first request is out, and Space sends a second
        // request.
        QTest::keyClick(resend, Qt::Key_Space);
        QTRY_COMPARE(toastText(), QStringLiteral("Deine E-Mail-Adresse ist bereits bestätigt."));
        QCOMPARE(f.backend().count("POST", "email/verification-notification"), 2);
        f.backend().openGate(QStringLiteral("first"));
        // Opening the gate releases the first reply. Its toast replaces the second's, so each
        // request shows its own.
        QTRY_COMPARE(toastText(), QStringLiteral("Bestätigungslink wurde erneut gesendet."));
        QTest::mouseClick(resend, Qt::LeftButton);
        QTRY_COMPARE(toastText(), QStringLiteral("Zu viele Versuche."));
        QCOMPARE(f.backend().count("POST", "email/verification-notification"), 3);
        // An error toast does not close the alert, and the task stays pending until the tap beside
        // it.
        QCOMPARE(ui::openDialogs().size(), 1); // stays open
        QVERIFY(!*done);
        tapBeside();
        QTRY_VERIFY(*done);
    }

    // An HTML body instead of JSON counts as a failed send and shows the generic failure toast.
    void emailVerificationAlertAfterATransportFailure()
    {
        Fixture f(700);
        ui::clock::setScale(1);
        f.core.signIn();
        f.backend().on("POST", "email/verification-notification", FakeReply::html());
        QWidget *screen = page(new QLabel("Aufladen"));
        showEmailVerificationRequiredAlert(screen, QStringLiteral("x"));
        QTest::mouseClick(alertButton("alertConfirm"), Qt::LeftButton);
        QTRY_COMPARE(toastText(), QStringLiteral("Link konnte nicht gesendet werden."));
    }
};

// Creates the application object and runs every private slot of TestProductViews, each data slot's
// rows in turn.
QTEST_MAIN(TestProductViews)
#include "test_product_views.moc"
