// Every menu, popup, dialog, sheet and toast of the app used three times in a
// row: ended by a pick, by a click beside it and by Escape. Each one deletes
// itself once it is closed; under the sanitizers this table fails as soon as
// anything still reaches one afterwards.

#include "support/wait_bound.h"
#include "shell_fixture.h"

#include "screens/dashboard/gameserver/gameserver_files_screen.h"
#include "ui/card_list.h"
#include "ui/input_field.h"
#include "ui/page.h"
#include "ui/sheets.h"
#include "widget/app_dropdown.h"
#include "widget/terminal_emulator.h"
#include "widget/terminal_view.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <optional>

using shell::Fixture;
using testing::FakeReply;
using json = nlohmann::ordered_json;

namespace {

// The three ways each popup is ended. usedThreeTimesInARow runs them in this order on the same
// page and the same widgets.
enum class End { Pick, Cancel, Escape };

// Gives the round label used as the message of QTRY_VERIFY2, so a failure names the round. The
// empty string is only reached for a value outside the enum.
const char *nameOf(End end)
{
    switch (end) {
    case End::Pick: return "pick";
    case End::Cancel: return "cancel";
    case End::Escape: return "escape";
    }
    return "";
}

// What the event loop does before the user's next click: the widgets that
// closed themselves are deleted now.
void deleteClosed()
{
    // Posted DeferredDelete events sent with a null receiver are delivered for every object, which
    // is what runs their pending deleteLater now. Fixture::settle then lets the app react before
    // the round's checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Fixture::settle();
}

ui::Page *openPage()
{
    // A label is installed as the bottom screen and the page is pushed above it. Escape on the
    // page then has a screen to go back to, which the toast's Escape round depends on when it
    // waits for pageAlive to clear.
    auto *below = new QLabel(QStringLiteral("darunter"));
    ui::Navigator::instance().replaceAll(below);
    auto *page = new ui::Page(QStringLiteral("Seite"));
    page->setObjectName(QStringLiteral("testPage"));
    ui::Navigator::instance().pushScreen(page);
    Fixture::settle();
    return page;
}

QWidget *focusIn(QWidget *w)
{
    // Keys go to the widget's focus child when it has one, otherwise to the widget itself; null
    // stays null.
    return w && w->focusWidget() ? w->focusWidget() : w;
}

QWidget *topDialog()
{
    // The last entry of ui::openDialogs is taken as the topmost dialog. The result is null when
    // none is open.
    const QList<ui::Dialog> open = ui::openDialogs();
    return open.isEmpty() ? nullptr : open.last()->widget();
}

template<class T = QPushButton>
T *inDialog(const char *name)
{
    QWidget *d = topDialog();
    return d ? d->findChild<T *>(QLatin1String(name)) : nullptr;
}

// Acts on the toolkit popup (a menu, a drop-down list) as soon as it is up,
// also while a menu runs a loop of its own.
class PopupDriver : public QObject {
public:
    // Replaces the action and clears done, so one driver can be re-armed each round.
    // Qt::UniqueConnection keeps repeated arming from connecting poll twice. The 5 ms timer also
    // fires inside a menu's own event loop, which blocks the code that opened the menu, so the
    // action is armed before the click that opens the popup.
    void arm(std::function<void(QWidget *)> act)
    {
        m_act = std::move(act);
        m_done = false;
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &PopupDriver::poll, Qt::UniqueConnection);
        m_timer.start();
    }
    bool done() const { return m_done; }

private:
    void poll()
    {
        // Ticks are ignored while no popup is visible.
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup || !popup->isVisible())
            return;
        // The timer stops and done is set before the action runs. An action that closes the popup
        // or spins a nested loop therefore cannot trigger a second run.
        m_timer.stop();
        m_done = true;
        m_act(popup);
    }
    std::function<void(QWidget *)> m_act;
    QTimer m_timer;
    bool m_done = false;
};

// A click on the entry with this text of the open menu (the last enabled
// one when empty).
bool clickMenuEntry(QWidget *popup, const QString &text)
{
    auto *menu = qobject_cast<QMenu *>(popup);
    if (!menu)
        return false;
    QAction *target = nullptr;
    // With empty text, the loop keeps overwriting target and ends at the last enabled action that
    // is not a separator. With text, the action's text must match exactly. A popup that is not a
    // QMenu, or one with no match, yields false.
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && a->isEnabled() && (text.isEmpty() || a->text() == text))
            target = a;
    if (!target)
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(target).center());
    return true;
}

bool clickListEntry(QWidget *popup, int row)
{
    // Uses the first item view inside the popup and clicks column 0 of the given row. It returns
    // false when the popup has no view.
    auto *view = popup->findChild<QAbstractItemView *>();
    if (!view)
        return false;
    const QRect r = view->visualRect(view->model()->index(row, 0));
    // The pointer moves there first: the list takes no release right after
    // the press that opened it.
    QTest::mouseMove(view->viewport(), r.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    return true;
}

// Ends a toolkit popup the given way; the pick is the row's own.
void endPopup(QWidget *popup, End end, const std::function<bool(QWidget *)> &pick)
{
    // Pick uses the row's own picker. Cancel clicks at (-30, -30) in popup coordinates, outside
    // its rectangle. Escape goes to the popup's focus child.
    switch (end) {
    case End::Pick:
        if (!pick(popup)) {
            popup->close(); // a menu's own loop must not wait for ever
            QFAIL("nothing to pick");
        }
        break;
    case End::Cancel:
        // A press beside it reaches the popup outside its rectangle.
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-30, -30));
        break;
    case End::Escape:
        QTest::keyClick(focusIn(popup), Qt::Key_Escape);
        break;
    }
}

// Ends the top overlay dialog the given way.
void endDialog(End end, const char *pickButton, const char *cancelButton)
{
    // Pick and Cancel click named buttons and fail the test when a button is missing. When no
    // cancel button name is given, Cancel clicks at (4, 4) of the dialog layer instead.
    QWidget *layer = topDialog();
    QVERIFY(layer);
    switch (end) {
    case End::Pick:
        QVERIFY(inDialog(pickButton));
        QTest::mouseClick(inDialog(pickButton), Qt::LeftButton);
        break;
    case End::Cancel:
        if (cancelButton) {
            QVERIFY(inDialog(cancelButton));
            QTest::mouseClick(inDialog(cancelButton), Qt::LeftButton);
        } else {
            QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(4, 4)); // beside the box
        }
        break;
    case End::Escape:
        QTest::keyClick(focusIn(layer), Qt::Key_Escape);
        break;
    }
}

json fileEntry(const char *name)
{
    // One file row in the shape the fake backend returns for the files listing: a 10-byte regular
    // file.
    return {{"name", name}, {"is_directory", false}, {"size", 10}};
}

// A form in a sheet or dialog whose button closes it.
QWidget *closingForm(std::shared_ptr<std::weak_ptr<ui::DialogHandle>> handle)
{
    // handle is filled with the dialog only after it is shown, because the form must exist before
    // showDialog or showBottomSheet returns. The slot holds just a weak reference, so it does not
    // keep the dialog alive, and a click after the dialog has gone finds nothing to lock and does
    // nothing. The connection uses done as its context, so it ends when the button is deleted.
    auto *form = new QWidget;
    auto *col = new QVBoxLayout(form);
    col->addWidget(new QLabel(QStringLiteral("Neue Regel")));
    auto *done = new QPushButton(QStringLiteral("Speichern"));
    done->setObjectName(QStringLiteral("formDone"));
    col->addWidget(done);
    QObject::connect(done, &QPushButton::clicked, done, [handle] {
        if (auto h = handle->lock())
            h->close(ui::DialogOutcome::Confirmed);
    });
    return form;
}

int floatingCount(const char *name)
{
    // Counts descendants of the overlay parent that carry this object name, or 0 when there is no
    // overlay parent. It shows whether a toast replaced another rather than stacking, and whether
    // it deleted itself.
    QWidget *top = ui::Navigator::instance().overlayParent();
    return top ? int(top->findChildren<QWidget *>(QLatin1String(name)).size()) : 0;
}

} // namespace

class TestPopupLifetimes : public QObject {
    Q_OBJECT
private slots:
    void usedThreeTimesInARow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("file row menu") << "fileMenu";
        QTest::newRow("console context menu") << "terminalMenu";
        QTest::newRow("text field context menu") << "fieldMenu";
        QTest::newRow("drop-down list") << "dropdown";
        QTest::newRow("alert") << "alert";
        QTest::newRow("text prompt") << "prompt";
        QTest::newRow("plain dialog") << "dialog";
        QTest::newRow("bottom sheet") << "sheet";
        QTest::newRow("date picker") << "date";
        QTest::newRow("time picker") << "time";
        QTest::newRow("loading dialog") << "loading";
        QTest::newRow("toast") << "toast";
        QTest::newRow("top toast") << "topToast";
        QTest::newRow("snackbar") << "snackbar";
    }
    void usedThreeTimesInARow()
    {
        QFETCH(QString, kind);
        // Only the three toast kinds let Escape reach the page, so only they end with the page
        // gone.
        const bool floating = kind == QLatin1String("toast") || kind == QLatin1String("topToast")
                              || kind == QLatin1String("snackbar");
        Fixture f;
        f.core.signIn();
        // With product id 77, the files screen requests base + "files", and the fake backend
        // answers with two files.
        f.tavrel()->productId.setValue(QStringLiteral("77"));
        const QString base = QStringLiteral("products/gameserver/77/");
        f.backend().on("GET", base + "files",
                       FakeReply::success(json::array({fileEntry("a.jar"), fileEntry("world.zip")})));
        ui::Page *page = openPage();
        // Becomes null once the page is deleted. It is checked in the toast's Escape round and
        // after the loop.
        const QPointer<ui::Page> pageAlive(page);
        PopupDriver driver;
        // Shared so the dropdown's callback can append to it. It collects every value reported
        // across all three rounds.
        const auto chosen = std::make_shared<QStringList>();

        // Widgets made in the first round are found again by findChild or as the current screen in
        // later rounds, so each round reuses what the round before had closed.
        for (const End end : {End::Pick, End::Cancel, End::Escape}) {
            const QByteArray round = QByteArray(nameOf(end));
            if (kind == QLatin1String("fileMenu")) {
                // The files screen is pushed in the first round only; afterwards it is the current
                // screen.
                auto *screen = qobject_cast<GameServerFilesScreen *>(ui::Navigator::instance().current());
                if (!screen) {
                    screen = new GameServerFilesScreen(QStringLiteral("/plugins"));
                    ui::Navigator::instance().pushScreen(screen);
                }
                ui::CardList *list = screen->list();
                // The test waits until the list shows rows and no load is running, so that the
                // row's menu rectangle exists.
                QTRY_VERIFY(list->state() == ui::ListView::State::List && !list->isLoadInFlight());
                driver.arm([end](QWidget *popup) {
                    endPopup(popup, end, [](QWidget *p) { return clickMenuEntry(p, QStringLiteral("Umbenennen")); });
                });
                // Clicks the centre of the "menu" action rectangle on the a.jar row.
                QTest::mouseClick(list->rowsView(), Qt::LeftButton, {}, list->actionRect("a.jar", "menu").center());
                QTRY_VERIFY2(driver.done(), round);
                QTRY_VERIFY2(!QApplication::activePopupWidget(), round);
                // A pick of "Umbenennen" opens the rename prompt, which is cancelled at once.
                if (end == End::Pick) {
                    // The pick went through: its dialog is up; it is cancelled.
                    QTRY_VERIFY2(inDialog<ui::InputField>("renameInput"), round);
                    QTest::mouseClick(inDialog("promptCancel"), Qt::LeftButton);
                }
                QTRY_VERIFY2(ui::openDialogs().isEmpty(), round);
                // No round may send a rename request, not even the one whose pick opened the
                // prompt.
                QCOMPARE(f.backend().count("POST", base + "files/rename"), 0);
            } else if (kind == QLatin1String("terminalMenu") || kind == QLatin1String("fieldMenu")) {
                QWidget *target = page->findChild<QWidget *>(QStringLiteral("popupTarget"));
                if (!target) {
                    if (kind == QLatin1String("terminalMenu")) {
                        // A 5 by 40 emulator parented to the page, shown through a TerminalView.
                        auto *emulator = new TerminalEmulator(5, 40, page);
                        emulator->write(QByteArrayLiteral("Server gestartet\r\n"));
                        target = new TerminalView(emulator);
                    } else {
                        auto *field = new ui::InputField(QStringLiteral("Name"));
                        field->setText(QStringLiteral("world"));
                        target = field;
                    }
                    target->setObjectName(QStringLiteral("popupTarget"));
                    page->content()->addWidget(target);
                    Fixture::settle();
                }
                driver.arm([end](QWidget *popup) {
                    endPopup(popup, end, [](QWidget *p) { return clickMenuEntry(p, QString()); });
                });
                // For a scroll area the event goes to its viewport, where QAbstractScrollArea
                // receives mouse input; any other widget receives it directly.
                QWidget *receiver = qobject_cast<QAbstractScrollArea *>(target)
                                        ? qobject_cast<QAbstractScrollArea *>(target)->viewport()
                                        : target;
                const QPoint at = receiver->rect().center();
                QContextMenuEvent event(QContextMenuEvent::Mouse, at, receiver->mapToGlobal(at));
                QApplication::sendEvent(receiver, &event);
                QTRY_VERIFY2(driver.done(), round);
                QTRY_VERIFY2(!QApplication::activePopupWidget(), round);
                if (end == End::Pick) {
                    // The last entry of both selects everything.
                    if (auto *view = qobject_cast<TerminalView *>(target))
                        QTRY_VERIFY2(view->hasSelection(), round);
                    else
                        QTRY_VERIFY2(qobject_cast<QLineEdit *>(target)->hasSelectedText(), round);
                }
            } else if (kind == QLatin1String("dropdown")) {
                auto *dropdown = page->findChild<AppDropdown *>();
                if (!dropdown) {
                    // Created once with fra1 selected and two options. The callback records every
                    // value it reports.
                    dropdown = new AppDropdown(QStringLiteral("fra1"),
                                               {{QStringLiteral("fra1"), QStringLiteral("FRA1")},
                                                {QStringLiteral("nbg"), QStringLiteral("NBG")}},
                                               [chosen](const QString &value) { *chosen << value; });
                    page->content()->addWidget(dropdown);
                    Fixture::settle();
                }
                driver.arm([end](QWidget *popup) {
                    // Row 1 is "nbg".
                    endPopup(popup, end, [](QWidget *p) { return clickListEntry(p, 1); });
                });
                QTest::mouseClick(dropdown, Qt::LeftButton);
                QTRY_VERIFY2(driver.done(), round);
                QTRY_VERIFY2(!QApplication::activePopupWidget(), round);
                // After each round the list is exactly {"nbg"}: the pick reports once, and the
                // Cancel and Escape rounds report nothing.
                QCOMPARE(*chosen, QStringList{QStringLiteral("nbg")}); // the pick only
                QCOMPARE(dropdown->value(), QStringLiteral("nbg"));
            } else if (kind == QLatin1String("alert")) {
                ui::AlertOptions options;
                options.type = ui::AlertType::Confirm;
                options.title = QStringLiteral("Löschen?");
                options.text = QStringLiteral("2 Einträge werden gelöscht.");
                const ui::Dialog alert = ui::showAlert(options);
                QVERIFY(alert);
                endDialog(end, "alertConfirm", "alertCancel");
                QTRY_VERIFY2(!alert->isOpen(), round);
                // Pick maps to Confirmed, the cancel button to Cancelled, and Escape to Dismissed.
                QCOMPARE(alert->outcome(), end == End::Pick     ? ui::DialogOutcome::Confirmed
                                           : end == End::Cancel ? ui::DialogOutcome::Cancelled
                                                                : ui::DialogOutcome::Dismissed);
            } else if (kind == QLatin1String("prompt")) {
                ui::TextPromptOptions options;
                options.title = QStringLiteral("Neuer Ordner");
                options.text = QStringLiteral("maps");
                options.confirmText = QStringLiteral("Erstellen");
                // The coroutine task is kept until it is ready. Only the fact that it finishes,
                // however the dialog ends, is checked, not its result.
                std::optional<QCoro::Task<std::optional<QString>>> prompt;
                prompt.emplace(ui::promptText(options));
                QTRY_VERIFY2(inDialog("promptConfirm"), round);
                endDialog(end, "promptConfirm", "promptCancel");
                QTRY_VERIFY2(prompt->isReady(), round);
            } else if (kind == QLatin1String("dialog") || kind == QLatin1String("sheet")) {
                auto handle = std::make_shared<std::weak_ptr<ui::DialogHandle>>();
                QWidget *form = closingForm(handle);
                const ui::Dialog dialog = kind == QLatin1String("sheet") ? ui::showBottomSheet(form)
                                                                         : ui::showDialog(form, true);
                QVERIFY(dialog);
                *handle = dialog;
                endDialog(end, "formDone", nullptr);
                QTRY_VERIFY2(!dialog->isOpen(), round);
            } else if (kind == QLatin1String("date") || kind == QLatin1String("time")) {
                std::optional<QCoro::Task<std::optional<QDate>>> date;
                std::optional<QCoro::Task<std::optional<QTime>>> time;
                // Only one of the two tasks is started, and the readiness check reads whichever
                // one exists.
                if (kind == QLatin1String("date"))
                    date.emplace(ui::pickDate({}));
                else
                    time.emplace(ui::pickTime(QTime(10, 30)));
                QTRY_VERIFY2(inDialog("pickerOk"), round);
                endDialog(end, "pickerOk", "pickerCancel");
                QTRY_VERIFY2(date ? date->isReady() : time->isReady(), round);
            } else if (kind == QLatin1String("loading")) {
                // Nobody can close it but its owner: a tap beside and Escape
                // leave it, its handle closes it.
                const ui::Dialog loading = ui::showLoadingDialog(QStringLiteral("Deine Daten werden geladen, bitte warten..."));
                QVERIFY(loading);
                if (end == End::Cancel)
                    QTest::mouseClick(topDialog(), Qt::LeftButton, {}, QPoint(4, 4));
                else if (end == End::Escape)
                    QTest::keyClick(focusIn(topDialog()), Qt::Key_Escape);
                // Settling first gives any close that the click or Escape might cause a chance to
                // happen before isOpen is checked.
                Fixture::settle();
                QVERIFY2(loading->isOpen(), round);
                loading->close();
                QVERIFY2(!loading->isOpen(), round);
            } else {
                // A toast lets clicks through, is replaced by the next one and
                // outlives the screen that showed it; each fades out and
                // deletes itself.
                const char *name = kind == QLatin1String("toast")      ? "toast"
                                   : kind == QLatin1String("topToast") ? "topToast"
                                                                       : "snackbar";
                auto show = [&kind] {
                    if (kind == QLatin1String("toast"))
                        ui::showToast(QStringLiteral("In die Zwischenablage kopiert"));
                    else if (kind == QLatin1String("topToast"))
                        ui::showTopToast(QStringLiteral("Login erfolgreich. Willkommen!"));
                    else
                        ui::showSnackbar(QStringLiteral("Fehler"), QStringLiteral("Es ist ein Fehler aufgetreten"),
                                         theme::kRed);
                };
                show();
                // Held in a QPointer so that deletion on replacement shows up as null.
                const QPointer<QWidget> shown =
                    ui::Navigator::instance().overlayParent()->findChild<QWidget *>(QLatin1String(name));
                QVERIFY(shown);
                if (end == End::Pick) {
                    // Clicks the page at the toast's centre, converted from toast to page
                    // coordinates.
                    QTest::mouseClick(page, Qt::LeftButton, {},
                                      page->mapFromGlobal(shown->mapToGlobal(shown->rect().center())));
                } else if (end == End::Cancel) {
                    // A second toast of the same kind replaces the first: the old one is already
                    // gone and only one carries the name.
                    show();
                    QVERIFY(!shown);
                    QCOMPARE(floatingCount(name), 1);
                } else {
                    // No popup: Escape goes back a screen; the toast stays
                    // over the window until it has run out.
                    QTest::keyClick(focusIn(page), Qt::Key_Escape);
                    // Escape went to the page, which went back a screen and deleted it.
                    QTRY_VERIFY(!pageAlive);
                }
                // Every toast must fade out and delete itself within QTRY's timeout.
                QTRY_COMPARE(floatingCount(name), 0);
            }
            // Deferred deletions run before the next round, so anything that still reaches a
            // closed popup fails inside this round.
            deleteClosed();
            QVERIFY2(ui::openDialogs().isEmpty(), round);
        }
        // Only a toast lets Escape go back a screen.
        QCOMPARE(bool(pageAlive), !floating);
    }

    // A context menu's owner that goes while the menu is open (its screen
    // replaced by a link, a sign-out) takes the menu with it, and nothing
    // touches either afterwards.
    void contextMenuWhoseOwnerGoesWhileOpen_data()
    {
        QTest::addColumn<bool>("terminal");
        QTest::newRow("console") << true;
        QTest::newRow("text field") << false;
    }
    void contextMenuWhoseOwnerGoesWhileOpen()
    {
        // The same page is used for a console view or a plain input field, either of which opens a
        // context menu.
        QFETCH(bool, terminal);
        Fixture f;
        ui::Page *page = openPage();
        QPointer<QWidget> target;
        if (terminal) {
            auto *emulator = new TerminalEmulator(5, 40, page);
            emulator->write(QByteArrayLiteral("Server gestartet\r\n"));
            target = new TerminalView(emulator);
        } else {
            target = new ui::InputField(QStringLiteral("Name"));
        }
        page->content()->addWidget(target);
        Fixture::settle();
        QPointer<QWidget> menu;
        PopupDriver driver;
        // The action captures by reference; menu and target live in this frame until the final
        // checks. It records the menu, then deletes its owner while the menu is still open.
        driver.arm([&](QWidget *popup) {
            menu = popup;
            delete target.data();
        });
        QWidget *receiver = qobject_cast<QAbstractScrollArea *>(target.data())
                                ? qobject_cast<QAbstractScrollArea *>(target.data())->viewport()
                                : target.data();
        const QPoint at = receiver->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, receiver->mapToGlobal(at));
        QApplication::sendEvent(receiver, &event);
        QTRY_VERIFY(driver.done());
        // The owner is gone at once. The menu must follow, and no popup may be left active.
        QVERIFY(!target);
        QTRY_VERIFY(!menu);
        QVERIFY(!QApplication::activePopupWidget());
    }
};

QTEST_MAIN(TestPopupLifetimes)
#include "test_popup_lifetimes.moc"
