/*
 * Exercises the app's own widgets one at a time in a test window. Each test puts its widget on a
 * fresh page that the navigator makes its only screen, drives it with simulated clicks, keys and
 * wheel events, and checks state, geometry and painted pixels. A small Row type, with its key and
 * display functions, feeds the generic row model, whose change signals the list tests log and
 * compare. Pixel checks grab the widget and scale points by the device pixel ratio. Timed
 * behaviour runs through the app clock, which is scaled down and then restored. A fake backend
 * serves the images for the avatar test.
 */
#include "support/wait_bound.h"
#include "support/pixels.h"

#include "theme/icons.h"
#include "ui/card_list.h"
#include "ui/controls.h"
#include "ui/elided_label.h"
#include "ui/flat_app_bar.h"
#include "ui/list_view.h"
#include "ui/row_model.h"
#include "ui/clock.h"
#include "ui/secret_clipboard.h"
#include "ui/sheets.h"
#include "ui/spinner.h"
#include "ui/text_width.h"
#include "widget/action_grid.h"
#include "widget/app_dropdown.h"
#include "widget/info_row.h"
#include "ui/max_content_width.h"
#include "widget/profile_widget.h"
#include "ui/input_field.h"
#include "widget/text_field_widget.h"
#include "ui/image_loader.h"

#include "support/fake_backend.h"

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopeGuard>
#include <QFontDatabase>

#include "support/test_window.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAccessible>
#include <QPainter>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QStyleOption>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// A page in the window to put widgets on.
QWidget *page(testing::UiWindow &w)
{
    // The column has no margins, so a widget added to it spans the page's full width, which the
    // width checks below compare with the window.
    auto *p = new QWidget;
    auto *col = new QVBoxLayout(p);
    col->setContentsMargins(0, 0, 0, 0);
    ui::Navigator::instance().replaceAll(p);
    return p;
}

void add(QWidget *page, QWidget *w)
{
    // The static_cast relies on the page's layout being the QVBoxLayout made by page(), so only
    // pages from page() may be passed.
    static_cast<QVBoxLayout *>(page->layout())->addWidget(w);
}

void settle()
{
    // Three rounds of processEvents, so that events posted while others are handled, such as
    // layout requests and resizes, also run.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Rows of the list tests: a key and a value.
struct Row {
    // key gives the row its identity in the row model; value only changes what the row shows.
    // operator== lets rowModelUpdates compare the model's rows with the list it was given.
    QString key;
    int value = 1;
    bool operator==(const Row &) const = default;
};

QString rowKey(const Row &row)
{
    return row.key;
}

QVariant rowData(const Row &row, int role)
{
    // Only the display role has data. The text drops the key's first character: key "k12" shows
    // "Zeile 12", and with value 7 it shows "Zeile 12 (7)".
    if (role != Qt::DisplayRole)
        return {};
    const QString text = QStringLiteral("Zeile ") + row.key.mid(1);
    return row.value == 1 ? text : text + QStringLiteral(" (%1)").arg(row.value);
}

QList<Row> rows(int count)
{
    QList<Row> out;
    // Keys are k0 to k(count-1), each with value 1, so row i shows "Zeile i".
    for (int i = 0; i < count; ++i)
        out << Row{QStringLiteral("k%1").arg(i), 1};
    return out;
}

// "a b:2 c": keys with their values (1 when not given).
QList<Row> parseRows(const QString &text)
{
    QList<Row> out;
    // "a b:2 c" gives a with 1, b with 2 and c with 1. SkipEmptyParts turns an empty text into an
    // empty list, which the "from empty" and "to empty" rows use.
    for (const QString &item : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char(':'));
        out << Row{parts.first(), parts.size() > 1 ? parts.at(1).toInt() : 1};
    }
    return out;
}

// Paints the display text in a 40 high row and notes which rows it painted.
class CountingDelegate : public QAbstractItemDelegate {
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;
    // Mutable because paint is const. It collects the row numbers painted since the delegate was
    // made and is never cleared.
    mutable QSet<int> painted;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painted.insert(index.row());
        p->fillRect(option.rect, theme::kSurface);
        p->setPen(Qt::white);
        p->drawText(option.rect, Qt::AlignCenter, index.data().toString());
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Every row is 40 high, which listViewScalesAndKeepsItsPlace relies on when it checks the
        // view's height.
        return {option.rect.width(), 40};
    }
};

// The colour the user sees at a point of the widget.
QColor seen(QWidget *widget, QPoint at)
{
    // The grab is in device pixels, so the point is scaled by the image's ratio. On a 2x screen,
    // point (10, 5) reads pixel (20, 10).
    const QImage image = widget->grab().toImage();
    return image.pixelColor((QPointF(at) * image.devicePixelRatio()).toPoint());
}

bool near(const QColor &a, const QColor &b)
{
    // Each channel may differ by up to 8, which leaves room for antialiasing and blending.
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
}

QString rgb(const QColor &c)
{
    // name() gives the #rrggbb form, used in failure messages.
    return c.name();
}

// A card of the card list with a text badge or a switch.
ui::Card textCard(const QString &key, const QString &badge, const QString &title)
{
    // Only the badge "ACCEPT" gets the green icon colour; every other badge gets red.
    ui::Card c;
    c.key = key;
    c.badgeText = badge;
    c.iconColor = badge == QLatin1String("ACCEPT") ? theme::kGreen : theme::kRed;
    c.title = title;
    return c;
}

} // namespace

class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    // The family lookup is kept, but not from before the fonts were loaded
    // (first here, before any window loads them).
    void fontFamilyFollowsTheLoadedFonts()
    {
        // This first call happens before installLookOnce. The comparison below only passes if the
        // later call is not answered from this earlier result.
        const QString early = theme::familyFor(theme::kHeadingFamily, 800);
        Q_UNUSED(early);
        testing::installLookOnce();
        const QString own = theme::kHeadingFamily + QStringLiteral(" ExtraBold");
        // After the fonts are installed, weight 800 maps to the family's ExtraBold name when the
        // font database has it, and otherwise to the plain family.
        QCOMPARE(theme::familyFor(theme::kHeadingFamily, 800),
                 QFontDatabase::hasFamily(own) ? own : theme::kHeadingFamily);
    }

    void infoRowTapArea()
    {
        testing::UiWindow w(600, 400);
        QWidget *p = page(w);
        int taps = 0;
        // Only the first row has a tap function; the chevron, the tap target and the focus come
        // with it.
        auto *tappable = new InfoRow(QStringLiteral("tag"), QStringLiteral("Produkt ID"), QStringLiteral("42"), {},
                                     [&] { ++taps; });
        auto *plain = new InfoRow(QStringLiteral("event"), QStringLiteral("Läuft aus am"), QStringLiteral("07.03.2025"));
        add(p, tappable);
        add(p, plain);
        static_cast<QVBoxLayout *>(p->layout())->addStretch();
        settle();
        QVERIFY(tappable->chevron() && tappable->chevron()->isVisible());
        QVERIFY(!plain->chevron());
        // The empty space between label and value is part of the target, and
        // so are the icon, the value and the chevron.
        const int y = tappable->height() / 2;
        // Clicks at 2 px from the left, at the middle, at 30 px from the right and at 2 px from
        // the right give four taps. The fifth comes from the click on the value label below.
        for (int x : {2, tappable->width() / 2, tappable->width() - 30, tappable->width() - 2})
            QTest::mouseClick(tappable, Qt::LeftButton, {}, QPoint(x, y));
        QTest::mouseClick(tappable->valueLabel(), Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(taps, 5); // the value passes the click on to the row
        // Clicks on the row without a tap function, and on its value, change nothing.
        QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(plain->width() / 2, 5));
        QTest::mouseClick(plain->valueLabel(), Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(taps, 5);
        // Space on the focused row counts as a tap.
        tappable->setFocus();
        QTest::keyClick(tappable, Qt::Key_Space);
        QCOMPARE(taps, 6);
        // Without a tap function the row takes no focus, so it is no Tab stop.
        QVERIFY(plain->focusPolicy() == Qt::NoFocus);
    }

    void infoRowValueIsCutToOneLine()
    {
        testing::UiWindow w(360, 300);
        QWidget *p = page(w);
        auto *row = new InfoRow(QStringLiteral("link"), QStringLiteral("URL"),
                                QStringLiteral("https://a-very-long-address.example.org/with/a/long/path/and?query=1"));
        add(p, row);
        settle();
        // A 360 wide window is too narrow for the address, so the value shows one line ending in
        // an ellipsis, and the row stays within the window.
        QVERIFY(row->valueLabel()->isElided());
        QCOMPARE(row->valueLabel()->visibleLines().size(), 1);
        QVERIFY(row->valueLabel()->visibleLines().first().endsWith(QStringLiteral("…")));
        QVERIFY(row->width() <= 360);
    }

    void actionGridDisabledTiles()
    {
        testing::UiWindow w(800, 600);
        QWidget *p = page(w);
        int a = 0, b = 0;
        // Each entry gives an icon name, a label, a tap function and a colour. The middle one has
        // no tap function, and the first has no colour of its own.
        auto *grid = new ActionGrid({{QStringLiteral("play_arrow"), QStringLiteral("Starten"), [&] { ++a; }, {}},
                                     {QStringLiteral("stop"), QStringLiteral("Stoppen"), {}, {}},
                                     {QStringLiteral("restart_alt"), QStringLiteral("Neustarten"), [&] { ++b; },
                                      QColor(0xE2A13A)}});
        add(p, grid);
        auto *disabledGrid = new ActionGrid({{QStringLiteral("play_arrow"), QStringLiteral("Starten"), [&] { ++a; }, {}}},
                                            true);
        add(p, disabledGrid);
        static_cast<QVBoxLayout *>(p->layout())->addStretch();
        settle();
        const auto tiles = grid->tiles();
        QCOMPARE(tiles.size(), 3);
        QVERIFY(tiles[0]->isTileEnabled());
        QVERIFY(!tiles[1]->isTileEnabled());
        QVERIFY(tiles[2]->isTileEnabled());
        // The tile without a tap function is drawn in white at 0.24. The first tile falls back to
        // the accent, and the third keeps its own colour.
        QCOMPARE(tiles[1]->iconLabel()->color(), theme::white(0.24));
        QCOMPARE(tiles[1]->label()->color(), theme::white(0.24));
        QCOMPARE(tiles[0]->iconLabel()->color(), theme::kAccent);
        QCOMPARE(tiles[2]->iconLabel()->color(), QColor(0xE2A13A));
        // All three tiles are clicked; a and b each reach 1, so the middle tile's click did
        // nothing.
        QTest::mouseClick(tiles[0], Qt::LeftButton);
        QTest::mouseClick(tiles[1], Qt::LeftButton);
        QTest::mouseClick(tiles[2], Qt::LeftButton);
        QCOMPARE(a, 1);
        QCOMPARE(b, 1);
        // With onTap but in a disabled grid: grey and inert.
        ActionTile *t = disabledGrid->tiles().first();
        QVERIFY(!t->isTileEnabled());
        QCOMPARE(t->iconLabel()->color(), theme::white(0.24));
        QTest::mouseClick(t, Qt::LeftButton);
        QTest::keyClick(t, Qt::Key_Space);
        QCOMPARE(a, 1);
        // Odd count: the last row's right cell stays empty.
        QCOMPARE(tiles[2]->x(), tiles[0]->x());
        QVERIFY(tiles[2]->y() > tiles[0]->y());
    }

    void actionGridLabelWrapsThenEllipsis()
    {
        testing::UiWindow w(420, 600);
        QWidget *p = page(w);
        auto *grid = new ActionGrid({{QStringLiteral("backup"),
                                      QStringLiteral("Eine sehr lange Beschriftung die nicht in zwei Zeilen passt"),
                                      [] {}, {}}});
        add(p, grid);
        static_cast<QVBoxLayout *>(p->layout())->addStretch();
        settle();
        ui::ElidedLabel *label = grid->tiles().first()->label();
        // At 420 wide the long label wraps to two lines and is cut at the end of the second.
        QCOMPARE(label->visibleLines().size(), 2);
        QVERIFY(label->isElided());
        QVERIFY(label->visibleLines().last().endsWith(QStringLiteral("…")));
    }

    void textFieldMaxLengthAndReadOnly()
    {
        testing::UiWindow w(600, 400);
        QWidget *p = page(w);
        ui::TextController code;
        TextFieldWidget::Options o;
        // maxLength 2 cuts typed text at two characters, and no counter label appears.
        o.maxLength = 2;
        auto *field = new TextFieldWidget(&code, QStringLiteral("Code"), o);
        add(p, field);
        int taps = 0;
        ui::TextController date(QStringLiteral("07.03.2025"));
        TextFieldWidget::Options ro;
        ro.readOnly = true;
        ro.onTap = [&] { ++taps; };
        auto *dateField = new TextFieldWidget(&date, QStringLiteral("Datum"), ro);
        add(p, dateField);
        settle();
        QCOMPARE(field->labelWidget()->font().weight(), QFont::Bold);
        QCOMPARE(field->labelWidget()->font().pixelSize(), 16);
        // The gap between label and field is 8 px. geometry().bottom() is y + height - 1, so with
        // the label at 0 and 20 high (bottom 19) and the field at 28, 28 - 19 - 1 gives 8.
        QCOMPARE(field->field()->y() - field->labelWidget()->geometry().bottom() - 1, 8);
        // Typing reaches the controller, and setting the controller's text reaches the field: the
        // two stay in step both ways.
        QTest::keyClicks(field->field(), QStringLiteral("abc"));
        QCOMPARE(field->field()->text(), QStringLiteral("ab"));
        QCOMPARE(code.text(), QStringLiteral("ab"));
        QVERIFY(!field->findChild<QLabel *>(QStringLiteral("counter")));
        code.setText(QStringLiteral("x"));
        QCOMPARE(field->field()->text(), QStringLiteral("x"));
        // The read-only field ignores typing, leaving the controller's date as it was, and a click
        // on it calls onTap once.
        QTest::keyClicks(dateField->field(), QStringLiteral("zz"));
        QCOMPARE(date.text(), QStringLiteral("07.03.2025"));
        QTest::mouseClick(dateField->field(), Qt::LeftButton);
        QCOMPARE(taps, 1);
    }

    // A label longer than a narrow window wraps instead of widening the form.
    void textFieldLongLabelWraps()
    {
        testing::UiWindow w(340, 400);
        QWidget *p = page(w);
        ui::TextController name;
        auto *field = new TextFieldWidget(&name, QStringLiteral("Benutzername (optional, für den Login statt E-Mail)"));
        add(p, field);
        static_cast<QVBoxLayout *>(p->layout())->addStretch();
        settle();
        // The field keeps the window's width of 340.
        QCOMPARE(field->width(), 340);
        QVERIFY(field->labelWidget()->width() <= 340);
        // The label is taller than two lines less 4 px of slack, so it wrapped.
        QVERIFY(field->labelWidget()->height() > 2 * field->labelWidget()->fontMetrics().height() - 4);
        QVERIFY(field->field()->geometry().right() < 340);
    }

    // A long title ends in an ellipsis (whole in the tool tip) and leaves the
    // bar as wide as the window.
    void appBarTitleElides()
    {
        testing::UiWindow w(300, 200);
        QWidget *p = page(w);
        const QString title = QStringLiteral("Game-Server startet nach Update nicht mehr");
        auto *bar = new ui::FlatAppBar(title, {});
        add(p, bar);
        static_cast<QVBoxLayout *>(p->layout())->addStretch();
        settle();
        auto *label = bar->findChild<QLabel *>(QStringLiteral("appBarTitle"));
        (void)bar->grab();
        QCOMPARE(bar->width(), 300);
        QVERIFY(label->geometry().right() < 300);
        // The label's text keeps the whole title even while it is drawn cut. The tool tip holds
        // the title only while it is cut, so a short title clears it.
        QCOMPARE(label->text(), title);
        QCOMPARE(label->toolTip(), title);
        bar->setTitle(QStringLiteral("Tickets"));
        (void)bar->grab();
        QVERIFY(label->toolTip().isEmpty());
    }

    void dropdownValuesAndDisabledEntries()
    {
        testing::UiWindow w(600, 400);
        QWidget *p = page(w);
        QStringList chosen;
        auto *dd = new AppDropdown(QString(),
                                   {{QString(), QStringLiteral("Alle")},
                                    {QStringLiteral("open"), QStringLiteral("Offen")},
                                    {QStringLiteral("closed"), QStringLiteral("Geschlossen"), false}},
                                   [&](const QString &v) { chosen << (v.isNull() ? QStringLiteral("<none>") : v); });
        add(p, dd);
        settle();
        // With an empty initial value, the entry with the null value is current.
        QCOMPARE(dd->currentText(), QStringLiteral("Alle"));
        QVERIFY(dd->value().isNull());
        QCOMPARE(dd->width(), p->width());
        auto *model = qobject_cast<QStandardItemModel *>(dd->model());
        QVERIFY(!(model->item(2)->flags() & Qt::ItemIsEnabled));
        // setValue changes the shown entry without calling back; only the user's changes below do.
        dd->setValue(QStringLiteral("open"));
        QVERIFY(chosen.isEmpty()); // programmatic: no callback
        QCOMPARE(dd->currentText(), QStringLiteral("Offen"));
        dd->setFocus();
        // Up from "Offen" goes to "Alle", and the callback gets its null value.
        QTest::keyClick(dd, Qt::Key_Up);
        QCOMPARE(chosen, QStringList{QStringLiteral("<none>")});
        // Down twice from "Alle": the first goes to "Offen", and the second finds only the
        // disabled "Geschlossen" below, so the value stays "open".
        QTest::keyClick(dd, Qt::Key_Down);
        QTest::keyClick(dd, Qt::Key_Down); // skips the disabled entry
        QCOMPARE(dd->value(), QStringLiteral("open"));
    }

    void dropdownLooksLikeTheTextFieldBesideIt_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("inSheet");
        QTest::newRow("normal") << "normal" << true;
        QTest::newRow("focused") << "focused" << true;
        QTest::newRow("disabled") << "disabled" << true;
        QTest::newRow("on a page, beside a field without a label") << "normal" << false;
    }
    void dropdownLooksLikeTheTextFieldBesideIt()
    {
        QFETCH(QString, state);
        QFETCH(bool, inSheet);
        testing::UiWindow w(600, 500);
        QWidget *p = page(w);
        auto *form = new QWidget;
        auto *col = new QVBoxLayout(form);
        col->setContentsMargins(0, 0, 0, 0);
        // As in the sheets: a text field with its label inside.
        auto *field = new ui::InputField(inSheet ? QStringLiteral("Port") : QString());
        auto *dd = new AppDropdown(QStringLiteral("a"), {{QStringLiteral("a"), QStringLiteral("Eingehend")}},
                                   [](const QString &) {});
        col->addWidget(field);
        col->addWidget(dd);
        const ui::Dialog sheet = inSheet ? ui::showBottomSheet(form) : nullptr;
        if (!inSheet)
            add(p, form);
        // A sheet must have been shown whenever one was asked for.
        QVERIFY(sheet || !inSheet);
        QTRY_VERIFY(dd->isVisible());
        // The dropdown is as high as the text field above it.
        QCOMPARE(dd->height(), field->height());
        // The border at the left edge, the fill above the text; the focused
        // look is compared with each focused in turn.
        auto look = [&](QWidget *box) -> QStringList {
            if (state == QLatin1String("focused")) {
                box->setFocus(Qt::TabFocusReason);
                if (!QTest::qWaitFor([box] { return box->hasFocus(); }, testing::kWaitMs))
                    return {QStringLiteral("not focused")};
            }
            const QImage shot = box->grab().toImage();
            const qreal dpr = shot.devicePixelRatio();
            auto at = [&](int x, int y) { return shot.pixelColor((QPointF(x, y) * dpr).toPoint()).name(); };
            return QStringList{at(1, box->height() / 2), at(box->width() / 2, 4)};
        };
        // Both are disabled before either look is taken.
        if (state == QLatin1String("disabled")) {
            field->setEnabled(false);
            dd->setEnabled(false);
        }
        const QStringList fieldLook = look(field);
        const QStringList dropdownLook = look(dd);
        QCOMPARE(dropdownLook, fieldLook);
        // The left edge shows the accent while focused and the border colour otherwise.
        QCOMPARE(fieldLook.first(),
                 (state == QLatin1String("focused") ? theme::kAccent : theme::kBorder).name());
        // The sheet is closed so it does not stay over the next test's window.
        if (sheet)
            sheet->close();
    }

    void maxContentWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 420;
        QTest::newRow("wide") << 1280;
    }
    void maxContentWidth()
    {
        QFETCH(int, width);
        testing::UiWindow w(width, 400);
        QWidget *p = page(w);
        auto *child = new QLabel(QStringLiteral("x"));
        auto *box = new ui::MaxContentWidth(child, 480);
        add(p, box);
        settle();
        QCOMPARE(box->width(), width);
        // The child is at most 480 wide and centred. At 420 it is 420 wide at x 0; at 1280 it is
        // 480 wide at (1280 - 480) / 2 = 400.
        QCOMPARE(child->width(), qMin(480, width));
        QCOMPARE(child->x(), (width - child->width()) / 2);
    }

    void listViewKeepsItsColumn_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 380;
        QTest::newRow("wide") << 1400;
    }
    void listViewKeepsItsColumn()
    {
        QFETCH(int, width);
        testing::UiWindow w(width, 500);
        QWidget *p = page(w);
        auto *list = new ui::ListView;
        add(p, list);
        auto *model = new ui::RowModel<Row>(rowKey, rowData, list);
        list->setModel(model);
        list->setDelegate(new CountingDelegate(list));
        // Margins of 16 left and right and 8 on top, with a 720 wide column.
        list->setContentMargins(QMargins(16, 8, 16, 16));
        list->setMaxContentWidth(720);
        model->setRows(rows(3));
        list->showRows();
        settle();
        // The rows stay readable and centred; the list itself spans the window.
        QCOMPARE(list->width(), width);
        ui::RowsView *view = list->rowsView();
        // The column is as wide as the window less both margins, up to 720. At 380 that is 348,
        // placed at x 16; at 1400 it is 720, placed at (1400 - 720) / 2 = 340. 752 is 720 plus the
        // two 16 px margins.
        QCOMPARE(view->width(), qMin(720, width - 32));
        QCOMPARE(view->x(), width < 752 ? 16 : (width - 720) / 2);
        QCOMPARE(view->y(), 8);
    }

    void listViewStates()
    {
        testing::UiWindow w(600, 500);
        QWidget *p = page(w);
        auto *list = new ui::ListView;
        add(p, list);
        auto *model = new ui::RowModel<Row>(rowKey, rowData, list);
        list->setModel(model);
        QSignalSpy refresh(list, &ui::ListView::refreshRequested);
        settle();
        // Before anything is shown, the list is in its loading state.
        QCOMPARE(list->state(), ui::ListView::State::Loading);
        QVERIFY(list->findChild<QWidget *>(QStringLiteral("listLoading"))->isVisible());

        // The failed state shows the message with a retry button. A click asks for a refresh once
        // and goes back to loading.
        list->setFailed(QStringLiteral("Tickets konnten nicht geladen werden."));
        QCOMPARE(list->state(), ui::ListView::State::Failed);
        QVERIFY(list->retryButton()->isVisible());
        QCOMPARE(list->retryButton()->text(), QStringLiteral("Erneut versuchen"));
        QCOMPARE(list->messageLabel()->text(), QStringLiteral("Tickets konnten nicht geladen werden."));
        QTest::mouseClick(list->retryButton(), Qt::LeftButton);
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(list->state(), ui::ListView::State::Loading);

        // Showing rows of an empty model gives the empty state with its message.
        list->setEmptyMessage(QStringLiteral("Keine Tickets vorhanden"));
        list->showRows();
        QCOMPARE(list->state(), ui::ListView::State::Empty);
        QVERIFY(!list->retryButton()->isVisible());
        QCOMPARE(list->messageLabel()->text(), QStringLiteral("Keine Tickets vorhanden"));

        // Once rows have been shown, the list follows the model by itself: setting 30 rows
        // switches to the list without another showRows.
        model->setRows(rows(30));
        settle();
        QCOMPARE(list->state(), ui::ListView::State::List); // it follows the model once shown
        ui::RowsView *view = list->rowsView();
        const QModelIndexList shown = view->indexesInView();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.first().data().toString(), QStringLiteral("Zeile 0"));
        const QPoint onFirst = view->visualRect(shown.first()).topLeft() + QPoint(5, 5);

        // Pull down from the top; the row it started on does not open.
        QSignalSpy activated(list, &ui::ListView::activated);
        ui::RefreshScrollArea *area = list->scrollArea();
        QWidget *vp = area->viewport();
        // Pressing on the first row and dragging down 200 px in steps of 10 pulls to refresh. The
        // press does not open the row when released.
        QTest::mousePress(view, Qt::LeftButton, {}, onFirst);
        for (int dy = 10; dy <= 200; dy += 10)
            QTest::mouseMove(view, onFirst + QPoint(0, dy));
        QTest::mouseRelease(view, Qt::LeftButton, {}, onFirst + QPoint(0, 200));
        QCOMPARE(refresh.count(), 2);
        QCOMPARE(activated.count(), 0);
        QVERIFY(list->isRefreshing());
        QVERIFY(area->findChild<QWidget *>(QStringLiteral("refreshIndicator"))->isVisible());
        // A second pull while refreshing does nothing.
        QTest::keyClick(w.window.get(), Qt::Key_F5);
        QCOMPARE(refresh.count(), 2);
        // setLoading during a refresh keeps the rows on show, and the next showRows ends the
        // refresh.
        list->setLoading(); // a reload keeps the list
        QCOMPARE(list->state(), ui::ListView::State::List);
        model->setRows(rows(1));
        list->showRows();
        QVERIFY(!list->isRefreshing());

        // F5 and Ctrl+R.
        QTest::keyClick(w.window.get(), Qt::Key_F5);
        QCOMPARE(refresh.count(), 3);
        list->showRows();
        QTest::keyClick(w.window.get(), Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(refresh.count(), 4);
        list->showRows();

        // Scrolling on past the top with the wheel: two notches.
        auto wheel = [&](int delta) {
            QWheelEvent e(QPointF(10, 10), vp->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(vp, &e);
        };
        wheel(120);
        QCOMPARE(refresh.count(), 4);
        wheel(120);
        QCOMPARE(refresh.count(), 5);
        list->showRows();

        // Not behind an open dialog.
        ui::Dialog d = ui::showAlert({ui::AlertType::Info, QStringLiteral("T"), QString()});
        QTest::keyClick(w.window.get(), Qt::Key_F5);
        QCOMPARE(refresh.count(), 5);
        d->close();
        // A list whose last row goes shows the empty message, and can be
        // refreshed too.
        model->setRows({});
        QCOMPARE(list->state(), ui::ListView::State::Empty);
        QCOMPARE(list->messageLabel()->text(), QStringLiteral("Keine Tickets vorhanden"));
        QTest::keyClick(w.window.get(), Qt::Key_F5);
        QCOMPARE(refresh.count(), 6);
    }

    // Thousands of rows: no widget per row, painted only where they show,
    // opened by click and keys, and kept in place by a reload.
    void listViewScalesAndKeepsItsPlace()
    {
        testing::UiWindow w(600, 500);
        QWidget *p = page(w);
        auto *list = new ui::ListView;
        add(p, list);
        auto *model = new ui::RowModel<Row>(rowKey, rowData, list);
        auto *delegate = new CountingDelegate(list);
        list->setModel(model);
        list->setDelegate(delegate);
        // Child widgets are counted before the rows come. The count after 3000 rows must be the
        // same, so rows are painted, not built as widgets.
        const int widgetsBefore = int(list->findChildren<QWidget *>().size());
        model->setRows(rows(3000));
        list->showRows();
        settle();
        list->window()->repaint();
        ui::RowsView *view = list->rowsView();
        QCOMPARE(int(list->findChildren<QWidget *>().size()), widgetsBefore);
        const QModelIndexList shown = view->indexesInView();
        // A 500 high window with 40 px rows shows between 4 and 19 of them, and the delegate
        // painted fewer than 20 rows, none below the last one shown.
        QVERIFY(shown.size() > 3 && shown.size() < 20);
        QVERIFY(!delegate->painted.isEmpty() && delegate->painted.size() < 20);
        for (int row : std::as_const(delegate->painted))
            QVERIFY2(row <= shown.last().row(), qPrintable(QString::number(row)));
        // 3000 rows of 40 with 2999 gaps of 10 between them: 120000 + 29990 = 149990.
        QCOMPARE(view->height(), 3000 * 40 + 2999 * 10);

        // A click opens the row under it.
        QSignalSpy activated(list, &ui::ListView::activated);
        // A click on the centre of row 2 opens it and also makes it current, which the Down key
        // below goes on from.
        QTest::mouseClick(view, Qt::LeftButton, {}, view->visualRect(model->index(2)).center());
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.last().first().toModelIndex().row(), 2);
        // Between two rows nothing opens.
        QTest::mouseClick(view, Qt::LeftButton, {}, view->visualRect(model->index(2)).bottomLeft() + QPoint(5, 5));
        QCOMPARE(activated.count(), 1);

        // Keys: down, End (scrolled into view), Enter and Space open.
        view->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->currentIndex().row(), 3);
        // End goes to row 2999 and scrolls the area to its maximum.
        QTest::keyClick(view, Qt::Key_End);
        QCOMPARE(view->currentIndex().row(), 2999);
        QCOMPARE(list->scrollArea()->verticalScrollBar()->value(), list->scrollArea()->verticalScrollBar()->maximum());
        QVERIFY(view->indexesInView().contains(model->index(2999)));
        // Return and Space each open the current row, bringing the count to 3.
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(activated.count(), 3);
        QCOMPARE(activated.last().first().toModelIndex().data().toString(), QStringLiteral("Zeile 2999"));
        // Two PageUp presses from 2999 land between 2960 and 2988 exclusive, and the current row
        // stays in view.
        QTest::keyClick(view, Qt::Key_PageUp);
        QTest::keyClick(view, Qt::Key_PageUp);
        const int current = view->currentIndex().row();
        QVERIFY(current < 2999 - 10 && current > 2999 - 40);
        QVERIFY(view->indexesInView().contains(view->currentIndex()));

        // The screen reader reads the row.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::List);
        QCOMPARE(iface->childCount(), 3000);
        QCOMPARE(iface->child(current)->text(QAccessible::Name), QStringLiteral("Zeile %1").arg(current));
        QVERIFY(iface->child(current)->state().focused);

        // A reload with the same keys and one changed row: in place.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        const int scrolled = list->scrollArea()->verticalScrollBar()->value();
        QList<Row> next = rows(3000);
        next[current].value = 7;
        model->setRows(next);
        settle();
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model->index(current).data().toString(), QStringLiteral("Zeile %1 (7)").arg(current));
        QCOMPARE(list->scrollArea()->verticalScrollBar()->value(), scrolled);
        QCOMPARE(view->currentIndex().row(), current);
        QVERIFY(view->hasFocus());
        // A new row on top: the current row is still the same one.
        next.prepend(Row{QStringLiteral("neu"), 0});
        model->setRows(next);
        settle();
        QCOMPARE(resets.count(), 0);
        QCOMPARE(view->currentIndex().row(), current + 1);
        QCOMPARE(model->keyAt(view->currentIndex().row()), QStringLiteral("k%1").arg(current));
        QCOMPARE(list->scrollArea()->verticalScrollBar()->value(), scrolled);
        // The current row goes: the one taking its place is current, focus stays.
        next.removeAt(current + 1);
        model->setRows(next);
        QCOMPARE(view->currentIndex().row(), current + 1);
        QVERIFY(view->hasFocus());
    }

    // Signals of an update, written as "-first..last" (removed),
    // "+first..last" (inserted), "~first..last" (changed), "moved", "reset".
    void rowModelUpdates_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("expected");
        // A same list gives no signal at all.
        QTest::newRow("same") << "a b c" << "a b c" << "";
        QTest::newRow("one value") << "a b c" << "a b:2 c" << "~1..1";
        QTest::newRow("two runs of values") << "a b c d" << "a:2 b c:2 d:2" << "~0..0 ~2..3";
        QTest::newRow("appended") << "a b" << "a b c d" << "+2..3";
        QTest::newRow("removed inside") << "a b c d" << "a d" << "-1..2";
        // Removals come before insertions, and "two removed runs" shows removals going from the
        // last run to the first, so earlier row numbers stay valid while each is sent.
        QTest::newRow("on top and at the end") << "b c d" << "a b c" << "-2..2 +0..0";
        QTest::newRow("two removed runs") << "a b c d e" << "b d" << "-4..4 -2..2 -0..0";
        QTest::newRow("from empty") << "" << "a b" << "+0..1";
        QTest::newRow("to empty") << "a b" << "" << "-0..1";
        // A reorder is one layout change, followed by a data change at the new row of the changed
        // key.
        QTest::newRow("reordered") << "a b c" << "c a:2 b" << "moved ~1..1";
        // From a b c to c x b: a is removed at row 0, c and b swap places, and x is inserted at
        // row 1.
        QTest::newRow("reordered, one new, one gone") << "a b c" << "c x b" << "-0..0 moved +1..1";
        // A repeated key gives a reset instead of a diff.
        QTest::newRow("repeated key") << "a b" << "a a" << "reset";
    }
    void rowModelUpdates()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, expected);
        ui::RowModel<Row> model(rowKey, rowData);
        model.setRows(parseRows(before));
        // A persistent index on b's row, taken before the update, to see it follow b.
        const QPersistentModelIndex b = model.index(int(model.rowOf(QStringLiteral("b"))));
        QStringList log;
        // Makes a slot that logs the signal's sign with its first and last rows, for example
        // "-1..2".
        auto range = [&](const char *sign) {
            return [&log, sign](const QModelIndex &, int first, int last) {
                log << QStringLiteral("%1%2..%3").arg(QLatin1String(sign)).arg(first).arg(last);
            };
        };
        connect(&model, &QAbstractItemModel::rowsRemoved, this, range("-"));
        connect(&model, &QAbstractItemModel::rowsInserted, this, range("+"));
        connect(&model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex &tl, const QModelIndex &br) {
            log << QStringLiteral("~%1..%2").arg(tl.row()).arg(br.row());
        });
        connect(&model, &QAbstractItemModel::layoutChanged, this, [&] { log << QStringLiteral("moved"); });
        connect(&model, &QAbstractItemModel::modelReset, this, [&] { log << QStringLiteral("reset"); });
        const QList<Row> next = parseRows(after);
        model.setRows(next);
        QCOMPARE(log.join(QLatin1Char(' ')), expected);
        // Whatever signals were sent, the model ends with exactly the rows given.
        QCOMPARE(model.rows(), next);
        // A view's index on a row follows its key.
        if (expected != QLatin1String("reset") && model.rowOf(QStringLiteral("b")) >= 0 && before.contains('b'))
            QCOMPARE(b.row(), model.rowOf(QStringLiteral("b")));
        else if (expected != QLatin1String("reset") && before.contains('b'))
            QVERIFY(!b.isValid());
    }

    void avatarFromTheWeb()
    {
        testing::UiWindow w(600, 400);
        testing::FakeBackend backend;
        // avatar.png answers with a 40 by 30 red PNG and sets a cookie; missing.png answers 404
        // with plain text.
        const QByteArray png = testing::pngOf(QSize(40, 30), Qt::red);
        backend.on("GET", "avatar.png",
                   testing::FakeReply::raw(png, "image/png").withHeader("Set-Cookie", "track=1; Path=/"));
        backend.on("GET", "missing.png", testing::FakeReply::raw("nope", "text/plain", 404));
        // Clearing the loader's cache keeps images from earlier tests from answering these
        // addresses.
        ui::ImageLoader::instance().clearCache();
        QWidget *p = page(w);
        int taps = 0;
        auto *avatar = new ProfileWidget(backend.baseUrl() + QStringLiteral("avatar.png"), true, [&] { ++taps; });
        auto *again = new ProfileWidget(backend.baseUrl() + QStringLiteral("avatar.png"), false, [] {});
        auto *missing = new ProfileWidget(backend.baseUrl() + QStringLiteral("missing.png"), false, [] {});
        auto *none = new ProfileWidget(QString(), false, [] {});
        for (QWidget *x : {static_cast<QWidget *>(avatar), static_cast<QWidget *>(again),
                           static_cast<QWidget *>(missing), static_cast<QWidget *>(none)})
            add(p, x);
        QTRY_VERIFY(avatar->hasImage());
        QTRY_VERIFY(again->hasImage());
        // Two requests are awaited: the shared avatar address and the missing one.
        QVERIFY(backend.waitForRequests(2));
        // Both views of the address share its one request.
        QCOMPARE(backend.count("GET", "avatar.png"), 1);
        QTest::qWait(50); // the missing image never shows
        QVERIFY(!missing->hasImage());
        QVERIFY(!none->hasImage());
        // The first widget's badge is add_a_photo and the failed one's is edit.
        QCOMPARE(avatar->badgeIcon(), QStringLiteral("add_a_photo"));
        QCOMPARE(missing->badgeIcon(), QStringLiteral("edit"));
        // The cookie the avatar came with is not sent with the next image.
        add(p, new ProfileWidget(backend.baseUrl() + QStringLiteral("missing.png?later=1"), false, [] {}));
        // A query makes a new address: a second request for missing.png arrives, and it carries no
        // Cookie header.
        QTRY_COMPARE(backend.count("GET", "missing.png"), 2);
        QVERIFY(!backend.last("GET", "missing.png").hasHeader(QStringLiteral("Cookie")));
        // Only the image is the tap target.
        QTest::mouseClick(avatar, Qt::LeftButton, {}, avatar->avatarRect().center());
        QTest::mouseClick(avatar, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(taps, 1);
        // Each profile load gives the avatar a new address: the images of
        // the last few addresses are kept, older ones are not piled up.
        const int loaded = backend.count("GET", "avatar.png");
        // Requests with a query are counted under avatar.png, as the sums below show.
        const auto show = [&](const QString &query) {
            auto *shown = new ProfileWidget(backend.baseUrl() + QStringLiteral("avatar.png") + query, false, [] {});
            add(p, shown);
            QTRY_VERIFY(shown->hasImage());
        };
        for (int version = 1; version <= 4; ++version)
            show(QStringLiteral("?_v=%1").arg(version));
        // Four new versions cost four requests. The plain address, shown five addresses back, is
        // fetched again, while ?_v=4, among the latest, comes without a request.
        QCOMPARE(backend.count("GET", "avatar.png"), loaded + 4);
        show(QString());
        QCOMPARE(backend.count("GET", "avatar.png"), loaded + 5);
        show(QStringLiteral("?_v=4"));
        QCOMPARE(backend.count("GET", "avatar.png"), loaded + 5);
    }

    // Off is a grey knob on a light grey track; on, a white knob on the
    // accent. The card list paints its switches the same way.
    void switchColours_data()
    {
        QTest::addColumn<bool>("inCardList");
        QTest::addColumn<bool>("checked");
        QTest::newRow("switch off") << false << false;
        QTest::newRow("switch on") << false << true;
        QTest::newRow("card list switch off") << true << false;
        QTest::newRow("card list switch on") << true << true;
    }
    void switchColours()
    {
        QFETCH(bool, inCardList);
        QFETCH(bool, checked);
        testing::UiWindow w(400, 300);
        QWidget *p = page(w);
        QWidget *painted = nullptr;
        QRect track;
        if (inCardList) {
            auto *list = new ui::CardList;
            add(p, list);
            ui::Card card = textCard(QStringLiteral("a"), QStringLiteral("DROP"), QStringLiteral("Regel"));
            ui::CardAction toggle;
            toggle.id = QStringLiteral("switch");
            toggle.isSwitch = true;
            toggle.checked = checked;
            card.actions.append(toggle);
            list->cards()->setRows({card});
            list->showRows();
            settle();
            painted = list->rowsView();
            // In the card list, the switch's track rectangle comes from the list itself.
            track = list->actionRect(QStringLiteral("a"), QStringLiteral("switch"));
        } else {
            auto *sw = new ui::Switch;
            sw->setFocusPolicy(Qt::NoFocus);
            sw->setChecked(checked);
            add(p, sw);
            static_cast<QVBoxLayout *>(p->layout())->addStretch();
            settle();
            painted = sw;
            // The standalone switch paints its 52 by 32 track centred in the widget.
            track = QRect(QPoint((sw->width() - 52) / 2, (sw->height() - 32) / 2), QSize(52, 32));
        }
        QCOMPARE(track.size(), QSize(52, 32));
        const int y = track.center().y();
        // The knob's middle, and the track at the other end.
        const QPoint knob(checked ? track.right() - 15 : track.left() + 16, y);
        const QPoint bare(checked ? track.left() + 8 : track.right() - 8, y);
        const QColor knobColour = checked ? QColor(Qt::white) : QColor(0x9E9E9E);
        const QColor trackColour = checked ? theme::kAccent : QColor(0xE0E0E0);
        QVERIFY2(near(seen(painted, bare), trackColour), qPrintable(rgb(seen(painted, bare))));
        QVERIFY2(near(seen(painted, knob), knobColour), qPrintable(rgb(seen(painted, knob))));
    }

    // Text badges of one list are as wide as its widest text, measured in the
    // badge's font, so the titles beside them start in one column.
    void textBadgesOfAListShareTheirWidth()
    {
        testing::UiWindow w(500, 400);
        QWidget *p = page(w);
        auto *list = new ui::CardList;
        add(p, list);
        list->cards()->setRows({textCard(QStringLiteral("a"), QStringLiteral("DROP"), QStringLiteral("Eingehend")),
                                textCard(QStringLiteral("b"), QStringLiteral("ACCEPT"), QStringLiteral("Eingehend")),
                                textCard(QStringLiteral("c"), QStringLiteral("DROP"), QStringLiteral("Eingehend"))});
        list->showRows();
        settle();
        // Badge width is the text's width in the bold 12 px body font plus 16.
        const QFont badgeFont = theme::font(theme::kBodyFamily, 700, 12);
        const int widest = ui::textWidth(badgeFont, QStringLiteral("ACCEPT")) + 16;
        // DROP is narrower than ACCEPT, so a shared width differs from DROP's own.
        QVERIFY(ui::textWidth(badgeFont, QStringLiteral("DROP")) + 16 < widest);
        for (const char *key : {"a", "b", "c"})
            QCOMPARE(list->badgeRect(QLatin1String(key)).width(), widest);

        // Where each title's first white pixel is.
        const QImage image = list->rowsView()->grab().toImage();
        // For each card, the first white column inside its rectangle is where its title starts.
        auto titleStart = [&](const QString &key) { return testing::firstWhiteColumn(image, list->cardRect(key)); };
        const int start = titleStart(QStringLiteral("b"));
        QVERIFY(start > list->badgeRect(QStringLiteral("b")).right());
        QCOMPARE(titleStart(QStringLiteral("a")), start);
        QCOMPARE(titleStart(QStringLiteral("c")), start);

        // Without the wide badge the list's badges narrow again.
        list->cards()->setRows({textCard(QStringLiteral("a"), QStringLiteral("DROP"), QStringLiteral("Eingehend"))});
        settle();
        QCOMPARE(list->badgeRect(QStringLiteral("a")).width(), ui::textWidth(badgeFont, QStringLiteral("DROP")) + 16);
    }

    void chipsSwitchBusyButton()
    {
        testing::UiWindow w(360, 500);
        QWidget *p = page(w);
        auto *chips = new ui::ChoiceChipGroup({QStringLiteral("Alle"), QStringLiteral("Offen"),
                                               QStringLiteral("In Bearbeitung"), QStringLiteral("Wartet auf Kunde"),
                                               QStringLiteral("Geschlossen")});
        add(p, chips);
        auto *sw = new ui::Switch;
        add(p, sw);
        auto *busy = new ui::BusyButton(QStringLiteral("Speichern"));
        add(p, busy);
        static_cast<QVBoxLayout *>(p->layout())->addStretch();
        settle();
        // The spy is made after settling, so only clicks are counted.
        QSignalSpy selected(chips, &ui::ChoiceChipGroup::selected);
        QCOMPARE(chips->selectedIndex(), 0);
        QTest::mouseClick(chips->chips()[3], Qt::LeftButton);
        QCOMPARE(chips->selectedIndex(), 3);
        QVERIFY(chips->chips()[3]->isChecked() && !chips->chips()[0]->isChecked());
        // Clicking the selected chip again keeps it selected and sends no second signal.
        QTest::mouseClick(chips->chips()[3], Qt::LeftButton); // stays selected
        QCOMPARE(chips->selectedIndex(), 3);
        QCOMPARE(selected.count(), 1);
        // Five chips do not fit into 360: they wrap.
        QVERIFY(chips->chips().last()->y() > chips->chips().first()->y());
        for (auto *c : chips->chips())
            QVERIFY(c->geometry().right() < chips->width());

        QVERIFY(!sw->isChecked());
        QTest::mouseClick(sw, Qt::LeftButton);
        QVERIFY(sw->isChecked());

        // While busy, the button is disabled, keeps its label but shows no text, and shows the
        // spinner at the same size. Leaving busy brings the text back and hides the spinner.
        const QSize before = busy->size();
        busy->setBusy(true);
        QVERIFY(!busy->isEnabled());
        QVERIFY(busy->text().isEmpty());
        QCOMPARE(busy->label(), QStringLiteral("Speichern"));
        QVERIFY(busy->spinner()->isVisible());
        settle();
        QCOMPARE(busy->size(), before);
        busy->setBusy(false);
        QVERIFY(busy->isEnabled());
        QCOMPARE(busy->text(), QStringLiteral("Speichern"));
        QVERIFY(!busy->spinner()->isVisible());
    }

    // The spinner of a busy button is 20 by 20 and sits in the middle of the
    // button, also when it turns busy before the layout has sized it and when
    // its size changes while busy.
    void busySpinnerIsCentred_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("busyBeforeShown");
        QTest::newRow("wide") << QSize(320, 48) << false;
        QTest::newRow("narrow") << QSize(81, 40) << false;
        QTest::newRow("tall") << QSize(200, 65) << false;
        QTest::newRow("busy before shown") << QSize(240, 52) << true;
    }

    void busySpinnerIsCentred()
    {
        QFETCH(QSize, size);
        QFETCH(bool, busyBeforeShown);
        // Centred means visible, 20 by 20, and within 1 px of the button's centre. A button 81
        // wide has its rect centre at x 40 and the spinner at x 30 has its centre at 39, which
        // passes.
        auto centred = [](ui::BusyButton *b) {
            const QRect s = b->spinner()->geometry();
            const QPoint d = s.center() - b->rect().center();
            return b->spinner()->isVisible() && s.size() == QSize(20, 20) && qAbs(d.x()) <= 1 && qAbs(d.y()) <= 1;
        };
        auto describe = [](ui::BusyButton *b) {
            return QStringLiteral("spinner %1,%2 %3x%4 in button %5x%6")
                .arg(b->spinner()->x()).arg(b->spinner()->y())
                .arg(b->spinner()->width()).arg(b->spinner()->height())
                .arg(b->width()).arg(b->height());
        };

        // Laid out: the column gives the button its width, the window changes it.
        testing::UiWindow w(400, 400);
        QWidget *p = page(w);
        auto *laid = new ui::BusyButton(QStringLiteral("Speichern"));
        // Only the height is set; the column gives the width.
        laid->setMinimumHeight(size.height());
        if (busyBeforeShown)
            laid->setBusy(true);
        add(p, laid);
        static_cast<QVBoxLayout *>(p->layout())->addStretch();
        settle();
        // Setting busy again after the button is shown covers both rows, busy before and after the
        // layout.
        laid->setBusy(true);
        QTRY_VERIFY2(centred(laid), qPrintable(describe(laid)));
        const int before = laid->width();
        // Widening the window by 57 px widens the button, and the spinner must follow.
        w.resize(400 + 57, 400);
        QTRY_VERIFY(laid->width() > before);
        QVERIFY2(centred(laid), qPrintable(describe(laid)));

        // Placed by hand, resized while busy.
        auto *free = new ui::BusyButton(QStringLiteral("Bestätigen"), p);
        free->setGeometry(QRect(QPoint(3, 200), size));
        free->show();
        settle();
        free->setBusy(true);
        QVERIFY2(centred(free), qPrintable(describe(free)));
        free->resize(size + QSize(31, 7));
        settle();
        QVERIFY2(centred(free), qPrintable(describe(free)));
        free->setBusy(false);
        QVERIFY(!free->spinner()->isVisible());
    }

    // Fusion's focus rectangle does not follow the rounded buttons: the check
    // box leaves focus to its indicator, buttons get a ring of their shape in
    // the accent colour.
    void focusFrameFollowsTheShape()
    {
        testing::UiWindow w(400, 300);
        QWidget *p = page(w);
        auto *button = new QPushButton(QStringLiteral("Speichern"));
        auto *box = new QCheckBox(QStringLiteral("Angemeldet bleiben"));
        add(p, button);
        add(p, box);
        static_cast<QVBoxLayout *>(p->layout())->addStretch();
        settle();
        QStyle *style = QApplication::style();

        // Paints the style's focus rectangle into a transparent image of the widget's size. The
        // option says the focus came by keyboard, and its rect is set 4 px inside the widget.
        auto frameOf = [style](QWidget *widget) {
            QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QStyleOptionFocusRect option;
            option.initFrom(widget);
            option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
            option.rect = widget->rect().adjusted(4, 4, -4, -4);
            QPainter painter(&image);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, widget);
            painter.end();
            return image;
        };

        // The ring is for the keyboard: a click gives no focus, Tab does.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->hasFocus());
        // A click on the indicator at x 12 checks the box without giving it focus.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(12, box->height() / 2));
        QVERIFY(!box->hasFocus());
        QVERIFY(box->isChecked());
        // The window is activated, then Tab focus goes to the button and Tab moves it on to the
        // check box.
        button->window()->activateWindow();
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Tab);
        QTRY_VERIFY(box->hasFocus());

        // Every pixel of the check box's frame is transparent.
        const QImage boxFrame = frameOf(box);
        for (int y = 0; y < boxFrame.height(); ++y)
            for (int x = 0; x < boxFrame.width(); ++x)
                QVERIFY2(qAlpha(boxFrame.pixel(x, y)) == 0, qPrintable(QStringLiteral("check box pixel %1,%2").arg(x).arg(y)));

        const QImage ring = frameOf(button);
        const int h = ring.height(), wd = ring.width();
        // Nothing in the corners outside the pill, nothing inside it.
        QCOMPARE(qAlpha(ring.pixel(1, 1)), 0);
        QCOMPARE(qAlpha(ring.pixel(wd - 2, h - 2)), 0);
        QCOMPARE(qAlpha(ring.pixel(wd / 2, h / 2)), 0);
        QCOMPARE(qAlpha(ring.pixel(wd / 2, 4)), 0); // Fusion's rectangle ran along the option's rect
        // The ring along the straight edges and the round ends, in the accent colour.
        for (const QPoint pt : {QPoint(wd / 2, 1), QPoint(wd / 2, h - 2), QPoint(1, h / 2), QPoint(wd - 2, h / 2)}) {
            const QColor c = QColor::fromRgba(ring.pixel(pt));
            const QColor a = theme::kAccent;
            const bool accent = qAbs(c.red() - a.red()) <= 3 && qAbs(c.green() - a.green()) <= 3
                                && qAbs(c.blue() - a.blue()) <= 3;
            QVERIFY2(c.alpha() > 200 && accent,
                     qPrintable(QStringLiteral("%1,%2: %3").arg(pt.x()).arg(pt.y()).arg(c.name(QColor::HexArgb))));
        }
    }

    // A copied secret carries the mark that keeps it out of clipboard
    // managers' histories, and leaves the clipboard after its time and on
    // quit, but only while the clipboard still holds it.
    void copiedSecretLeavesTheClipboard_data()
    {
        QTest::addColumn<QString>("then");       // what happens after the copy
        QTest::addColumn<QString>("afterwards"); // the clipboard's text at the end
        QTest::newRow("its time runs out") << "wait" << "";
        QTest::newRow("the application quits") << "quit" << "";
        QTest::newRow("the user copied something else meanwhile") << "copy other, wait" << "eigene Notiz";
        QTest::newRow("quit after the user copied something else") << "copy other, quit" << "eigene Notiz";
        QTest::newRow("cleared by the program (sign-out)") << "clear" << "";
        QTest::newRow("sign-out after the user copied something else") << "copy other, clear" << "eigene Notiz";
    }
    void copiedSecretLeavesTheClipboard()
    {
        QFETCH(QString, then);
        QFETCH(QString, afterwards);
        const double scale = ui::clock::scale();
        // At scale 0.01 the secret's 30 seconds take 300 ms. The scope guard restores the scale
        // even if a check fails.
        ui::clock::setScale(0.01);
        const auto restore = qScopeGuard([scale] { ui::clock::setScale(scale); });
        QClipboard *clipboard = QGuiApplication::clipboard();
        // Text put there before the copy. Where the secret is cleared, the clipboard ends empty
        // instead of holding this text again.
        clipboard->setText(QStringLiteral("vorher"));

        ui::copySecret(QStringLiteral("Root-Pa55"));
        QCOMPARE(clipboard->text(), QStringLiteral("Root-Pa55"));
        // The mime data carries the password manager hint with the value "secret".
        QVERIFY(clipboard->mimeData()->hasFormat(QStringLiteral("x-kde-passwordManagerHint")));
        QCOMPARE(clipboard->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
        QVERIFY(ui::clipboardHoldsCopiedSecret());

        if (then.startsWith(QLatin1String("copy other")))
            clipboard->setText(QStringLiteral("eigene Notiz"));
        if (then == QLatin1String("wait")) {
            // The time passes through the app's clock: 30 s scaled down.
            QElapsedTimer clock;
            clock.start();
            QTRY_VERIFY_WITH_TIMEOUT(clipboard->text() != QLatin1String("Root-Pa55"), testing::kWaitMs);
            // At least 290 ms have passed, which is the scaled 300 ms less some slack.
            QVERIFY(clock.elapsed() >= 290);
        } else if (then.endsWith(QLatin1String("wait"))) {
            QTest::qWait(600); // past the secret's time: shows only that the user's text stays
        } else if (then.endsWith(QLatin1String("quit"))) {
            // aboutToQuit is emitted directly, as the application does on quit.
            QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        } else {
            ui::clearCopiedSecret();
        }
        // When the clipboard still held the secret it ends empty; when the user had copied
        // something else, that text stays. Either way the secret is no longer counted as held.
        QCOMPARE(clipboard->text(), afterwards);
        QVERIFY(!ui::clipboardHoldsCopiedSecret());
    }
};

// QTEST_MAIN builds the application and runs the private slots in order, with each _data slot
// feeding rows to its test.
QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
