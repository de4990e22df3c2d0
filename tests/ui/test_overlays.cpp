/*
 * Checks the overlay layer over the navigator's view: alerts, the loading dialog, plain dialogs,
 * bottom sheets, text prompts, the date and time pickers, toasts, top toasts and snackbars, plus
 * the `Navigator` screen stack and the `ScreenFrame` drawer. Each test builds a
 * `testing::UiWindow`, opens overlays through the free `show*`, `prompt*` and `pick*` functions,
 * and drives them with mouse and key events sent to widgets found by object name. A `Dialog` is a
 * handle whose `isOpen`, `outcome`, `close` and `closed` let a test watch and end one overlay
 * without touching the others. The calls that return a task (`promptText`, `pickDate`, `pickTime`,
 * `Navigator::push`) are run with `testing::runTask` or `awaitShared`, while a timer or the test
 * body acts on the UI.
 */
#include "ui/navigator.h"
#include "ui/overlays.h"
#include "ui/screen_frame.h"
#include "ui/sheets.h"

#include "support/test_helpers.h"
#include "support/test_window.h"

#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace ui;

namespace {

// An empty handle gives nullptr; the other helpers pass this result on to findChild.
QWidget *layerOf(const Dialog &d)
{
    return d ? d->widget() : nullptr;
}

// Gives nullptr when the layer has no button of that object name, and `buttonsByKind` uses that to
// tell whether a Cancel button exists.
QPushButton *button(const Dialog &d, const char *name)
{
    return layerOf(d)->findChild<QPushButton *>(QLatin1String(name));
}

// Finds the alert's box, named "alert", inside the layer; focus and key events in the tests go to
// it.
QWidget *box(const Dialog &d)
{
    return layerOf(d)->findChild<QWidget *>(QStringLiteral("alert"));
}

// Clicks the layer at (5, 5). The tests rely on that point lying on the layer outside the box or
// sheet, so it counts as a tap beside.
void tapBeside(const Dialog &d)
{
    QTest::mouseClick(layerOf(d), Qt::LeftButton, {}, QPoint(5, 5));
}

// The object name equals the text, so tests can tell which screen `nav.current()` is.
QWidget *screen(const QString &name)
{
    auto *w = new QLabel(name);
    w->setObjectName(name);
    return w;
}

} // namespace

class TestOverlays : public QObject {
    Q_OBJECT
private slots:
    // With the navigator reset there is no view. Each function that returns a handle gives an
    // empty one, and `showToast` returns nothing, so for it only the absence of a crash is
    // checked.
    void nothingWithoutAView()
    {
        Navigator::instance().resetForTests();
        QVERIFY(!Navigator::instance().hasView());
        QVERIFY(!showAlert({AlertType::Error, QStringLiteral("Fehler"), QStringLiteral("x")}));
        QVERIFY(!showLoadingDialog(QStringLiteral("...")));
        QVERIFY(!showDialog(new QLabel));
        showToast(QStringLiteral("t")); // must not crash
        QVERIFY(openDialogs().isEmpty());
    }

    // Only the Confirm type adds a Cancel button; every type labels its confirm button "Okay"
    // unless told otherwise.
    void buttonsByKind_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("hasCancel");
        QTest::newRow("error") << int(AlertType::Error) << false;
        QTest::newRow("success") << int(AlertType::Success) << false;
        QTest::newRow("warning") << int(AlertType::Warning) << false;
        QTest::newRow("confirm") << int(AlertType::Confirm) << true;
        QTest::newRow("info") << int(AlertType::Info) << false;
    }
    void buttonsByKind()
    {
        QFETCH(int, type);
        QFETCH(bool, hasCancel);
        testing::UiWindow w;
        AlertOptions o;
        o.type = AlertType(type);
        o.title = QStringLiteral("Titel");
        o.text = QStringLiteral("Text");
        Dialog d = showAlert(o);
        QVERIFY(d && d->isOpen());
        QCOMPARE(layerOf(d)->findChild<QLabel *>(QStringLiteral("alertTitle"))->text(), QStringLiteral("Titel"));
        QCOMPARE(layerOf(d)->findChild<QLabel *>(QStringLiteral("alertText"))->text(), QStringLiteral("Text"));
        QCOMPARE(button(d, "alertConfirm")->text(), QStringLiteral("Okay"));
        QCOMPARE(button(d, "alertCancel") != nullptr, hasCancel);
        if (hasCancel)
            QCOMPARE(button(d, "alertCancel")->text(), QStringLiteral("Cancel"));
        // With no action set, the confirm button closes the alert with Confirmed and removes it
        // from `openDialogs`.
        QTest::mouseClick(button(d, "alertConfirm"), Qt::LeftButton);
        QVERIFY(!d->isOpen());
        QCOMPARE(d->outcome(), DialogOutcome::Confirmed);
        QVERIFY(openDialogs().isEmpty());
    }

    // Custom button texts replace the defaults. Cancel runs `onCancel` and closes with Cancelled.
    void givenTextsAndCancel()
    {
        testing::UiWindow w;
        bool cancelled = false;
        AlertOptions o{AlertType::Confirm, QStringLiteral("Ausloggen"), QStringLiteral("Wirklich?")};
        o.confirmText = QStringLiteral("Ja");
        o.cancelText = QStringLiteral("Abbrechen");
        o.onCancel = [&] { cancelled = true; };
        Dialog d = showAlert(o);
        QCOMPARE(button(d, "alertConfirm")->text(), QStringLiteral("Ja"));
        QCOMPARE(button(d, "alertCancel")->text(), QStringLiteral("Abbrechen"));
        QTest::mouseClick(button(d, "alertCancel"), Qt::LeftButton);
        QVERIFY(!d->isOpen());
        QVERIFY(cancelled);
        QCOMPARE(d->outcome(), DialogOutcome::Cancelled);
    }

    // Setting `onConfirm` turns the confirm button into an action: it runs, and the alert stays
    // open.
    void givenActionKeepsAlertOpen()
    {
        testing::UiWindow w;
        int runs = 0;
        AlertOptions o{AlertType::Warning, QStringLiteral("T"), QStringLiteral("x")};
        o.onConfirm = [&] { ++runs; };
        Dialog d = showAlert(o);
        QTest::mouseClick(button(d, "alertConfirm"), Qt::LeftButton);
        QCOMPARE(runs, 1);
        QVERIFY(d->isOpen());
        // The action can close it through the handle it is given.
        AlertOptions o2{AlertType::Info, QStringLiteral("T"), QStringLiteral("y")};
        o2.onConfirmWithHandle = [&](DialogHandle &h) {
            ++runs;
            h.close(DialogOutcome::Confirmed);
        };
        Dialog d2 = showAlert(o2);
        QTest::mouseClick(button(d2, "alertConfirm"), Qt::LeftButton);
        QCOMPARE(runs, 2);
        QVERIFY(!d2->isOpen());
        // Closing `d2` through its handle leaves the first alert open.
        QVERIFY(d->isOpen());
    }

    // `closeAndGoBack` closes the alert and pops the navigator, so after the confirm the current
    // screen is "product" again.
    void confirmGoesBackTwice()
    {
        testing::UiWindow w;
        Navigator &nav = Navigator::instance();
        nav.replaceAll(screen(QStringLiteral("product")));
        nav.pushScreen(screen(QStringLiteral("renewal")));
        AlertOptions o{AlertType::Success, QStringLiteral("Erfolgreich"), QStringLiteral("Verlängert")};
        o.onConfirmWithHandle = closeAndGoBack();
        Dialog d = showAlert(o);
        QTest::mouseClick(button(d, "alertConfirm"), Qt::LeftButton);
        QVERIFY(!d->isOpen());
        QCOMPARE(nav.current()->objectName(), QStringLiteral("product"));
        // A tap beside closes only the alert.
        nav.pushScreen(screen(QStringLiteral("renewal")));
        // The same options are reused, but a tap beside dismisses without running
        // `onConfirmWithHandle`, so "renewal" stays current.
        Dialog d2 = showAlert(o);
        tapBeside(d2);
        QCOMPARE(nav.current()->objectName(), QStringLiteral("renewal"));
    }

    void enterReleasedConfirms()
    {
        testing::UiWindow w;
        Dialog d = showAlert({AlertType::Success, QStringLiteral("Erfolgreich"), QString()});
        QApplication::processEvents();
        // After one pass of the event loop the alert box holds the focus.
        QVERIFY(box(d)->hasFocus());
        // The release of an Enter pressed before the alert opened is not a confirm.
        QTest::keyRelease(box(d), Qt::Key_Return);
        QVERIFY(d->isOpen());
        QTest::keyPress(box(d), Qt::Key_Return);
        // The press alone does nothing, so the stray release checked just before cannot be half of
        // a confirm.
        QVERIFY(d->isOpen()); // acts on the release
        QTest::keyRelease(box(d), Qt::Key_Return);
        QVERIFY(!d->isOpen());
        QCOMPARE(d->outcome(), DialogOutcome::Confirmed);

        // With the focus on the confirm button Enter works the same; with an
        // action the action runs and the alert stays.
        int runs = 0;
        AlertOptions o{AlertType::Confirm, QStringLiteral("T"), QString()};
        o.onConfirm = [&] { ++runs; };
        Dialog d2 = showAlert(o);
        button(d2, "alertConfirm")->setFocus();
        // The keypad Enter key counts like Return. Because `onConfirm` is set, the action runs
        // once and the alert stays open.
        QTest::keyClick(button(d2, "alertConfirm"), Qt::Key_Enter);
        QCOMPARE(runs, 1);
        QVERIFY(d2->isOpen());
    }

    // A non-dismissible alert with an action survives taps beside it, and Enter or Return sent to
    // whatever holds the focus afterwards still runs the action each time.
    void enterConfirmsAnAlertThatStaysAfterATapBeside()
    {
        testing::UiWindow w;
        int runs = 0;
        AlertOptions o{AlertType::Error, QStringLiteral("Keine Internetverbindung"), QStringLiteral("x")};
        o.confirmText = QStringLiteral("Erneut versuchen");
        o.dismissible = false;
        o.onConfirm = [&] { ++runs; };
        Dialog d = showAlert(o);
        QApplication::processEvents();
        tapBeside(d);
        QVERIFY(d->isOpen());
        // The keys go to whatever has the focus now, as a user's would.
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(runs, 1);
        tapBeside(d);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QCOMPARE(runs, 2);
    }

    void tapBesideAndEscape()
    {
        testing::UiWindow w;
        Dialog open = showAlert({AlertType::Error, QStringLiteral("Fehler"), QStringLiteral("x")});
        tapBeside(open);
        QVERIFY(!open->isOpen());
        // A tap beside a dismissible alert closes it with Dismissed.
        QCOMPARE(open->outcome(), DialogOutcome::Dismissed);

        AlertOptions o{AlertType::Info, QStringLiteral("Wartungsmodus"), QStringLiteral("x")};
        o.confirmText = QStringLiteral("Ok");
        o.dismissible = false;
        Dialog fixed = showAlert(o);
        tapBeside(fixed);
        // Neither a tap beside nor Escape closes an alert with `dismissible` false.
        QTest::keyClick(box(fixed), Qt::Key_Escape);
        QVERIFY(fixed->isOpen());
        // A tap inside the box is no tap beside it.
        Dialog inside = showAlert({AlertType::Error, QStringLiteral("Fehler"), QStringLiteral("x")});
        QTest::mouseClick(box(inside), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(inside->isOpen());
        // Escape on the third alert's box closes only that alert; the non-dismissible one beneath
        // stays open.
        QTest::keyClick(box(inside), Qt::Key_Escape);
        QVERIFY(!inside->isOpen());
        QVERIFY(fixed->isOpen());
    }

    // While the alert is open, Tab keeps the focus inside its layer, and closing it gives the
    // focus back to the widget that had it before.
    void tabStaysInsideTheAlert()
    {
        testing::UiWindow w;
        auto *page = new QWidget;
        auto *behind = new QPushButton(QStringLiteral("dahinter"), page);
        Navigator::instance().replaceAll(page);
        behind->setFocus();
        Dialog d = showAlert({AlertType::Confirm, QStringLiteral("T"), QString()});
        QApplication::processEvents();
        // Six presses go round the alert's focus chain more than once, which shows that the focus
        // wraps instead of leaving the layer.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(d->widget()->isAncestorOf(QApplication::focusWidget()));
        }
        d->close();
        QCOMPARE(QApplication::focusWidget(), behind); // focus comes back
    }

    void messageDurations()
    {
        // Scaled by 0.2: the toast 2 s + 2 x 200 ms -> 480 ms, the top toast
        // 2 s + 2 x 350 ms -> 540 ms, the snackbar 3 s + 2 x 200 ms -> 680 ms.
        const QList<QPair<QString, qint64>> lifetimes{{"toast", 480}, {"topToast", 540}, {"snackbar", 680}};
        QHash<QString, qreal> peak;     // the highest opacity each reached
        QHash<QString, qint64> lasted; // when each went away
        QElapsedTimer clock;
        testing::UiWindow w;
        // Scales the messages' timers and animations by 0.2; the limits in `lifetimes` were worked
        // out with this factor.
        ui::clock::setScale(0.2);
        clock.start();
        showTopToast(QStringLiteral("Login erfolgreich. Willkommen!"));
        showSnackbar(QStringLiteral("Kopiert"), QStringLiteral("Der Link ist in der Zwischenablage."), QColor(0x34C47A));
        showToast(QStringLiteral("Kopiert"));
        for (const auto &[name, ms] : lifetimes) {
            auto *m = w.window->findChild<QWidget *>(name);
            QVERIFY2(m && m->isVisible(), qPrintable(name));
            auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m->graphicsEffect());
            QVERIFY(effect);
            const QString key = name;
            // Records the highest opacity each message's effect reaches, so the fade-in is seen to
            // reach 1.
            connect(effect, &QGraphicsOpacityEffect::opacityChanged, this,
                    [&peak, key](qreal opacity) { peak[key] = qMax(peak.value(key), opacity); });
            // The time of destruction marks when each message went away, measured from just before
            // the first show.
            connect(m, &QObject::destroyed, this, [&lasted, &clock, key] { lasted[key] = clock.elapsed(); });
        }
        // Waits until all three messages have been destroyed.
        QTRY_COMPARE_WITH_TIMEOUT(lasted.size(), 3, testing::kWaitMs);
        for (const auto &[name, ms] : lifetimes) {
            QVERIFY2(qFuzzyCompare(peak.value(name), 1.0), qPrintable(name)); // faded in completely
            // Allows 10 % early, so the toast must last at least 480 * 9 / 10 = 432 ms.
            QVERIFY2(lasted.value(name) >= ms * 9 / 10, qPrintable(name));   // and stayed for its time
        }
        QVERIFY(lasted.value("toast") <= lasted.value("snackbar"));
        // Leaves the clock at a 0.01 scale for the tests that follow.
        ui::clock::setScale(0.01);
    }

    // Each handle closes only its own dialog, and `openDialogs` lists the open ones in the order
    // they were opened.
    void eachHandleClosesItsOwnDialog()
    {
        testing::UiWindow w;
        Dialog loading = showLoadingDialog(QStringLiteral("Deine Daten werden geladen, bitte warten..."));
        Dialog first = showAlert({AlertType::Info, QStringLiteral("A"), QString()});
        Dialog second = showAlert({AlertType::Info, QStringLiteral("B"), QString()});
        QCOMPARE(openDialogs().size(), 3);
        first->close();
        QVERIFY(!first->isOpen());
        QVERIFY(second->isOpen());
        QVERIFY(loading->isOpen());
        first->close(); // again: nothing
        // A second close on a closed handle changes nothing, and the list keeps loading before
        // second.
        QCOMPARE(openDialogs(), (QList<Dialog>{loading, second}));
        // The loading dialog cannot be dismissed; only its handle or
        // closeLoadingDialogs ends it.
        tapBeside(loading);
        QVERIFY(loading->isOpen());
        closeLoadingDialogs();
        QVERIFY(!loading->isOpen());
        QVERIFY(second->isOpen());
        // After `closeLoadingDialogs` the loading layer is either gone or hidden; `second` is not
        // a loading dialog and stays open.
        QCOMPARE(loading->widget() ? loading->widget()->isVisible() : false, false);
    }

    // `closed()` gives a task that ends with the outcome. The timer clicks Cancel after 10 ms
    // while `runTask` keeps the event loop running.
    void closedResumesAwaiter()
    {
        testing::UiWindow w;
        Dialog d = showAlert({AlertType::Confirm, QStringLiteral("T"), QString()});
        QTimer::singleShot(10, [d] { QTest::mouseClick(button(d, "alertCancel"), Qt::LeftButton); });
        const auto outcome = testing::runTask(d->closed());
        QVERIFY(outcome.has_value());
        QCOMPARE(*outcome, DialogOutcome::Cancelled);
        // Already closed: resumes without another close.
        QCOMPARE(testing::runTask(d->closed()), std::optional<DialogOutcome>(DialogOutcome::Cancelled));
    }

    void plainDialogAndSheet()
    {
        testing::UiWindow w;
        auto *content = new QLabel(QStringLiteral("Inhalt"));
        // The second argument of `showDialog` decides whether a tap beside closes it: true closes,
        // false keeps it open.
        Dialog d = showDialog(content, true);
        QVERIFY(d && content->isVisible());
        tapBeside(d);
        QVERIFY(!d->isOpen());
        Dialog blocking = showDialog(new QLabel(QStringLiteral("x")), false);
        tapBeside(blocking);
        QVERIFY(blocking->isOpen());
        blocking->close();

        Dialog sheet = showBottomSheet(new QLabel(QStringLiteral("Sheet")));
        QVERIFY(sheet);
        QWidget *frame = layerOf(sheet)->findChild<QWidget *>(QStringLiteral("bottomSheet"));
        // The sheet slides in, so QTRY waits until its frame rests on the layer's bottom edge.
        // QRect::bottom is top + height - 1, hence height() - 1.
        QTRY_COMPARE(frame->geometry().bottom(), layerOf(sheet)->height() - 1);
        tapBeside(sheet);
        QVERIFY(!sheet->isOpen());
    }

    // The typed text is trimmed; a cancel by any route gives an empty optional. Every row allows a
    // blank confirm, and the blank case that is not allowed has its own test.
    void textPrompt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("emptyConfirms");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("result");
        QTest::newRow("Enter confirms, trimmed") << " maps " << "enter" << true << true << "maps";
        QTest::newRow("keypad Enter confirms") << "b.jar" << "keypad" << true << true << "b.jar";
        QTest::newRow("confirm button") << "x" << "confirm" << true << true << "x";
        QTest::newRow("blank confirms when allowed") << "  " << "enter" << true << true << "";
        QTest::newRow("Escape cancels") << "x" << "escape" << true << false << "";
        QTest::newRow("cancel button") << "x" << "cancel" << true << false << "";
        QTest::newRow("tap beside cancels") << "x" << "beside" << true << false << "";
    }
    void textPrompt()
    {
        QFETCH(QString, typed);
        QFETCH(QString, action);
        QFETCH(bool, emptyConfirms);
        QFETCH(bool, confirmed);
        QFETCH(QString, result);
        testing::UiWindow w;
        TextPromptOptions o;
        o.title = QStringLiteral("Neuer Ordner");
        o.hint = QStringLiteral("Ordnername");
        o.text = QStringLiteral("alt");
        o.confirmText = QStringLiteral("Erstellen");
        o.emptyConfirms = emptyConfirms;
        // `outcome` holds `done` and the task's result. `result` is an optional around the
        // prompt's own optional: the outer one is set when the task finished, the inner one is
        // empty on cancel.
        auto outcome = std::make_shared<testing::detail::Outcome<std::optional<QString>>>();
        auto runner = testing::detail::awaitShared(promptText(o), outcome);
        QCOMPARE(openDialogs().size(), 1);
        // The prompt is the only open dialog, so the last entry is its handle.
        const Dialog d = openDialogs().last();
        auto *field = layerOf(d)->findChild<QLineEdit *>(QStringLiteral("promptInput"));
        QVERIFY(field);
        QCOMPARE(field->placeholderText(), QStringLiteral("Ordnername"));
        // Focused with the old text selected: typing replaces it.
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(field->selectedText(), QStringLiteral("alt"));
        QTest::keyClicks(field, typed);
        // Because the old text was selected, the typed keys replaced it, so the field holds
        // exactly `typed`.
        QCOMPARE(field->text(), typed);
        if (action == QLatin1String("enter"))
            QTest::keyClick(field, Qt::Key_Return);
        else if (action == QLatin1String("keypad"))
            QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        else if (action == QLatin1String("escape"))
            QTest::keyClick(field, Qt::Key_Escape);
        else if (action == QLatin1String("beside"))
            tapBeside(d);
        else
            QTest::mouseClick(button(d, action == QLatin1String("confirm") ? "promptConfirm" : "promptCancel"),
                              Qt::LeftButton);
        QTRY_VERIFY(outcome->done);
        QVERIFY(!d->isOpen());
        QVERIFY(outcome->result.has_value());
        QCOMPARE(outcome->result->has_value(), confirmed);
        if (confirmed)
            QCOMPARE(**outcome->result, result);
    }

    // With `emptyConfirms` false, a blank text confirms neither by Enter nor by the button. The
    // field then holds "   A1", which trims to "A1".
    void blankPromptStaysOpenWhenATextIsNeeded()
    {
        testing::UiWindow w;
        TextPromptOptions o;
        o.title = QStringLiteral("Gutschein einlösen");
        o.confirmText = QStringLiteral("Einlösen");
        o.emptyConfirms = false;
        auto outcome = std::make_shared<testing::detail::Outcome<std::optional<QString>>>();
        auto runner = testing::detail::awaitShared(promptText(o), outcome);
        const Dialog d = openDialogs().value(0);
        QVERIFY(d);
        auto *field = layerOf(d)->findChild<QLineEdit *>(QStringLiteral("promptInput"));
        QTest::keyClicks(field, QStringLiteral("   "));
        QTest::keyClick(field, Qt::Key_Return);
        QTest::mouseClick(button(d, "promptConfirm"), Qt::LeftButton);
        // Waits a fixed 50 ms, because here the check is that nothing happens.
        QTest::qWait(50); // shows that nothing closes
        QVERIFY(d->isOpen());
        QVERIFY(!outcome->done);
        QTest::keyClicks(field, QStringLiteral("A1"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(outcome->done);
        // value_or turns an unfinished task into nullopt, which would fail the compare.
        QCOMPARE(outcome->result.value_or(std::nullopt), std::optional<QString>(QStringLiteral("A1")));
    }

    // The toast sits in the lower half and lets mouse events through, the top toast stays within
    // 50 px of the top, and the snackbar rests 16 px above the bottom edge. Its colour 0xF2554A
    // shows in the style sheet as rgba(242, 85, 74, 255).
    void toastsAndSnackbar()
    {
        testing::UiWindow w(900, 700);
        showToast(QStringLiteral("Kopiert"));
        auto *toast = w.window->findChild<QWidget *>(QStringLiteral("toast"));
        QVERIFY(toast && toast->isVisible());
        QCOMPARE(toast->findChild<QLabel *>(QStringLiteral("toastText"))->text(), QStringLiteral("Kopiert"));
        QVERIFY(toast->geometry().bottom() > w.window->height() / 2);
        QVERIFY(toast->testAttribute(Qt::WA_TransparentForMouseEvents));

        showTopToast(QStringLiteral("Login erfolgreich. Willkommen!"));
        auto *top = w.window->findChild<QWidget *>(QStringLiteral("topToast"));
        QVERIFY(top && top->isVisible());
        QVERIFY(top->geometry().top() < 50);

        showSnackbar(QStringLiteral("Fehler"), QStringLiteral("Es ist ein Fehler aufgetreten"), QColor(0xF2554A));
        auto *bar = w.window->findChild<QWidget *>(QStringLiteral("snackbar"));
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->findChild<QLabel *>(QStringLiteral("snackbarTitle"))->text(), QStringLiteral("Fehler"));
        QVERIFY(bar->findChild<QLabel *>(QStringLiteral("snackbarTitle"))->font().weight() >= QFont::ExtraBold);
        QVERIFY(bar->styleSheet().contains(QStringLiteral("rgba(242, 85, 74, 255)")));
        QCOMPARE(w.window->height() - 1 - bar->geometry().bottom(), 16);
        // An alert opened later stays below the floating messages.
        Dialog d = showAlert({AlertType::Info, QStringLiteral("T"), QString()});
        // A later position in the window's children list means the snackbar is stacked above the
        // alert's layer.
        QVERIFY(w.window->children().indexOf(bar) > w.window->children().indexOf(layerOf(d)));
        // All go away by themselves (3 s and 2 s scaled down).
        QTRY_VERIFY_WITH_TIMEOUT(!w.window->findChild<QWidget *>(QStringLiteral("snackbar")), testing::kWaitMs);
        QVERIFY(!w.window->findChild<QWidget *>(QStringLiteral("toast")));
        QVERIFY(!w.window->findChild<QWidget *>(QStringLiteral("topToast")));
        d->close();
    }

    // `push` returns a task that ends with the value given to `back`. `back` never pops the last
    // screen, and `backTwice` pops two screens at once.
    void navigatorStack()
    {
        testing::UiWindow w;
        Navigator &nav = Navigator::instance();
        nav.replaceAll(screen(QStringLiteral("start")));
        QCOMPARE(nav.depth(), 1);
        std::optional<QVariant> result;
        bool done = false;
        auto waiter = [&]() -> QCoro::Task<void> {
            result = co_await nav.push(screen(QStringLiteral("second")));
            done = true;
        };
        auto task = waiter();
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.current()->objectName(), QStringLiteral("second"));
        QVERIFY(nav.current()->isVisible());
        nav.back(QVariant(true));
        QTRY_VERIFY(done);
        QCOMPARE(result->toBool(), true);
        QCOMPARE(nav.current()->objectName(), QStringLiteral("start"));
        nav.back(); // never the last one
        QCOMPARE(nav.depth(), 1);

        nav.pushScreen(screen(QStringLiteral("a")));
        nav.pushScreen(screen(QStringLiteral("b")));
        QCOMPARE(nav.depth(), 3);
        nav.backTwice();
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.current()->objectName(), QStringLiteral("start"));

        // Replace all: every screen and every dialog goes; a waiting push gets
        // an invalid result.
        bool replacedDone = false;
        // Starts at 42 so that the invalid value afterwards proves the pending push was resumed
        // with an invalid QVariant.
        QVariant replacedResult(42);
        auto waiter2 = [&]() -> QCoro::Task<void> {
            replacedResult = co_await nav.push(screen(QStringLiteral("c")));
            replacedDone = true;
        };
        auto task2 = waiter2();
        Dialog d = showAlert({AlertType::Info, QStringLiteral("T"), QString()});
        // A QPointer becomes null when the old start screen is deleted; deletion can happen later,
        // hence QTRY.
        QPointer<QWidget> start = nav.screens().first();
        nav.replaceAll(screen(QStringLiteral("login")));
        QVERIFY(!d->isOpen());
        QCOMPARE(nav.depth(), 1);
        QCOMPARE(nav.current()->objectName(), QStringLiteral("login"));
        QTRY_VERIFY(replacedDone);
        QVERIFY(!replacedResult.isValid());
        QTRY_VERIFY(!start);
    }

    // `ScreenFrame::of` finds the frame from its body or from its drawer, and gives null for a
    // widget outside any frame. `openDrawer` slides the menu in to x 0, at most 304 px wide.
    void drawer()
    {
        testing::UiWindow w(800, 600);
        auto *frame = new ScreenFrame;
        auto *body = new QLabel(QStringLiteral("body"));
        frame->setBody(body);
        auto *menu = new QPushButton(QStringLiteral("Mein Profil"));
        frame->setDrawer(menu);
        Navigator::instance().replaceAll(frame);
        QApplication::processEvents();
        QCOMPARE(ScreenFrame::of(body), frame);
        QCOMPARE(ScreenFrame::of(menu), frame);
        QVERIFY(!ScreenFrame::of(w.view));
        ScreenFrame::of(body)->openDrawer();
        QVERIFY(frame->isDrawerOpen());
        QTRY_COMPARE(menu->x(), 0);
        QVERIFY(menu->width() <= 304);
        // A tap on the dimmed body closes it.
        QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(frame->width() - 10, 100));
        QWidget *scrim = frame->findChild<QWidget *>(QStringLiteral("drawerScrim"));
        // While the drawer is open, a scrim covers the body; a click near its right edge, away
        // from the menu, closes the drawer.
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(scrim->width() - 10, 100));
        QVERIFY(!frame->isDrawerOpen());
        QTRY_VERIFY(!menu->isVisible());
    }

    // `pickDate` takes the initial date, the first date and the last date, and ends with an
    // optional date that is empty on cancel. `runTask` blocks in an event loop, so each timer acts
    // on the picker only after it has opened.
    void datePicker()
    {
        testing::UiWindow w;
        std::optional<std::optional<QDate>> picked;
        QTimer::singleShot(20, [] {
            Dialog d = openDialogs().last();
            auto *cal = d->widget()->findChild<QCalendarWidget *>();
            QCOMPARE(cal->locale().language(), QLocale::German);
            cal->setSelectedDate(QDate(2025, 3, 9));
            QTest::mouseClick(d->widget()->findChild<QPushButton *>(QStringLiteral("pickerOk")), Qt::LeftButton);
        });
        // `runTask` wraps the picker's result once more: the outer optional is set when the task
        // finished.
        picked = testing::runTask(pickDate({QDate(2025, 3, 7), QDate(2025, 1, 1), QDate(2025, 12, 31)}));
        QVERIFY(picked.has_value());
        QCOMPARE(picked->value(), QDate(2025, 3, 9));

        QTimer::singleShot(20, [] {
            Dialog d = openDialogs().last();
            QTest::mouseClick(d->widget()->findChild<QPushButton *>(QStringLiteral("pickerCancel")), Qt::LeftButton);
        });
        picked = testing::runTask(pickDate({}));
        QVERIFY(picked.has_value() && !picked->has_value());

        QTimer::singleShot(20, [] {
            Dialog d = openDialogs().last();
            d->widget()->findChild<QSpinBox *>(QStringLiteral("timePickerHours"))->setValue(7);
            d->widget()->findChild<QSpinBox *>(QStringLiteral("timePickerMinutes"))->setValue(5);
            QTest::mouseClick(d->widget()->findChild<QPushButton *>(QStringLiteral("pickerOk")), Qt::LeftButton);
        });
        // `pickTime` starts at 12:30; the hour and minute spin boxes set 7:05 before OK.
        const auto time = testing::runTask(pickTime(QTime(12, 30)));
        QVERIFY(time.has_value());
        QCOMPARE(time->value(), QTime(7, 5));
    }

    // The year edit has room for four digits; days outside the range are
    // dimmed, the others are not; after a year or month change the headline
    // and the result follow the shown page.
    void datePickerYearAndRange()
    {
        // The range runs from 5 March 2025 to 30 June 2026, and the picker opens on 7 March 2025.
        testing::UiWindow w;
        std::optional<std::optional<QDate>> picked;
        // A day counts as dimmed when its text format has a foreground brush with alpha below 0.5.
        const auto inspect = [](const Dialog &d) {
            auto *cal = d->widget()->findChild<QCalendarWidget *>();
            QLabel *headline = d->widget()->findChild<QLabel *>(QStringLiteral("datePickerHeadline"));
            auto dimmed = [cal](QDate day) {
                const QBrush fg = cal->dateTextFormat(day).foreground();
                return fg.style() != Qt::NoBrush && fg.color().alphaF() < 0.5;
            };
            QVERIFY(dimmed(QDate(2025, 3, 4)));
            QVERIFY(dimmed(QDate(2025, 2, 28)));
            QVERIFY(!dimmed(QDate(2025, 3, 5)));
            QVERIFY(!dimmed(QDate(2025, 3, 31)));

            // qt_calendar_yearbutton, qt_calendar_yearedit and qt_calendar_nextmonth are
            // QCalendarWidget's own child object names.
            auto *yearButton = cal->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
            QTest::mouseClick(yearButton, Qt::LeftButton);
            auto *year = cal->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
            QTRY_VERIFY(year && year->isVisible());
            QLineEdit *edit = year->findChild<QLineEdit *>();
            const QFontMetrics fm(edit->font());
            QVERIFY(edit->contentsRect().width() >= fm.horizontalAdvance(QStringLiteral("2026")));
            QVERIFY(edit->contentsRect().height() >= fm.height());
            QVERIFY(year->parentWidget()->rect().contains(year->geometry()));

            // Typed as the user does, into what has the focus; Enter ends
            // the year, not the picker.
            edit->selectAll();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2026"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(cal->yearShown(), 2026);
            QTRY_VERIFY(!year->isVisible());
            QVERIFY(!openDialogs().isEmpty());
            // Changing the year keeps the day and the month, giving 7 March 2026, a Saturday.
            QCOMPARE(cal->selectedDate(), QDate(2026, 3, 7));
            QCOMPARE(headline->text(), QStringLiteral("Sa., 7. März"));
            // The dimming follows the shown page: with 2026 shown, 4 March 2025 is no longer
            // marked.
            QVERIFY(!dimmed(QDate(2025, 3, 4)));

            // On to June, the range's last month: July's days are dimmed.
            auto *next = cal->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth"));
            // Three clicks move from March to June, and the selection follows to 7 June 2026, a
            // Sunday, which is also what OK returns.
            for (int i = 0; i < 3; ++i)
                QTest::mouseClick(next, Qt::LeftButton);
            QTRY_COMPARE(cal->monthShown(), 6);
            QCOMPARE(headline->text(), QStringLiteral("So., 7. Juni"));
            QVERIFY(dimmed(QDate(2026, 7, 1)));
            QVERIFY(!dimmed(QDate(2026, 6, 30)));
        };
        QTimer::singleShot(20, [inspect] {
            Dialog d = openDialogs().last();
            // A failed QVERIFY returns only from the `inspect` lambda, so the click below still
            // runs.
            inspect(d);
            // Closed whatever the checks found, so that the task ends.
            QTest::mouseClick(d->widget()->findChild<QPushButton *>(QStringLiteral("pickerOk")), Qt::LeftButton);
        });
        picked = testing::runTask(pickDate({QDate(2025, 3, 7), QDate(2025, 3, 5), QDate(2026, 6, 30)}));
        QVERIFY(picked.has_value());
        QCOMPARE(picked->value_or(QDate()), QDate(2026, 6, 7));
    }
};

// QTEST_MAIN supplies the test executable's main, which runs every private slot in order.
QTEST_MAIN(TestOverlays)
#include "test_overlays.moc"
