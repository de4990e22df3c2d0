// Puts every shared component and every alert kind into a window of each
// width class and writes what it looks like into the test output folder.

#include "responsive.h"
#include "theme/icons.h"
#include "ui/controls.h"
#include "ui/elided_label.h"
#include "ui/flow_layout.h"
#include "ui/input_field.h"
#include "ui/list_view.h"
#include "ui/money.h"
#include "ui/row_model.h"
#include "ui/sheets.h"
#include "ui/spinner.h"
#include "widget/action_grid.h"
#include "widget/app_dropdown.h"
#include "ui/blob_background.h"
#include "widget/icon_badge.h"
#include "widget/info_row.h"
#include "widget/inset_card.h"
#include "ui/max_content_width.h"
#include "widget/profile_widget.h"
#include "widget/text_field_widget.h"

#include "support/test_helpers.h"
#include "support/test_window.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QDir>
#include <QGlyphRun>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QScrollArea>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// One window size per width class, with the name labelling both test rows and output files. The
// tests here read only name and width; each test picks its own window height.
struct WidthClass {
    const char *name;
    int width;
    int height;
};

// The three widths fall on either side of the thresholds that components checks. 420 is below 850
// (mobile), 960 lies between 850 and 1100 (neither mobile nor desktop), and 1280 is at least 1100
// (desktop).
const WidthClass kClasses[] = {{"mobile", 420, 900}, {"tablet", 960, 900}, {"desktop", 1280, 900}};

// A floating message that has faded in completely.
bool fullyShown(QWidget *root, const char *name)
{
    // The message is found by object name. A missing widget or a missing opacity effect gives
    // false, so the QTRY loops that call this keep polling until the message exists and has
    // finished fading in.
    auto *m = root->findChild<QWidget *>(QLatin1String(name));
    auto *effect = m ? qobject_cast<QGraphicsOpacityEffect *>(m->graphicsEffect()) : nullptr;
    return effect && qFuzzyCompare(effect->opacity(), 1.0);
}

// TAVREL_TEST_OUTPUT overrides the system temp folder, and "/ui" is always appended. The folder is
// created on every call, so any test can save first without a separate setup step.
QString outputDir()
{
    QString dir = qEnvironmentVariable("TAVREL_TEST_OUTPUT");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("tavrel-test-output"));
    dir += QStringLiteral("/ui");
    QDir().mkpath(dir);
    return dir;
}

// The event loop runs five times before the grab so that pending layouts, posted events and
// repaints have landed in the picture. The full file path doubles as the failure message.
void save(QWidget *window, const QString &name)
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // For example, the name "components-mobile" becomes <output>/ui/components-mobile.png.
    const QString file = outputDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    QVERIFY2(window->grab().save(file), qPrintable(file));
}

// A ticket row painted the way the ticket list paints its rows.
struct TicketRow {
    QString id, title, created, status;
    QColor color;
    bool operator==(const TicketRow &) const = default;
};

class TicketRowDelegate : public QAbstractItemDelegate {
public:
    // The delegate only reads rows through the model pointer and does not own it. In listStates
    // both objects are parented to the list, so they live and die together.
    TicketRowDelegate(const ui::RowModel<TicketRow> *model, QObject *parent)
        : QAbstractItemDelegate(parent), m_model(model)
    {
    }
    // Rows are laid out inside a 12 px inset (c). A 40 px icon badge sits at the left and a 20 px
    // chevron at the right. The status pill sits 12 px left of the chevron, and the two text lines
    // fill the space between badge and pill. Each row's data comes from the model by row index.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TicketRow &t = m_model->at(index.row());
        const QRect r = option.rect;
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(theme::kSurface);
        // The rounded surface fills the whole option rect; every other part is placed against the
        // inset content rect.
        p->drawRoundedRect(QRectF(r), 10, 10);
        const QRect c = r.adjusted(12, 12, -12, -12);
        // Badge top is centre minus 19 for a 40 px box. For a 72 px row at y 0, c spans 12..59,
        // its centre is 35, and the badge covers rows 16..55.
        const QRect badge(c.left(), c.center().y() - 19, 40, 40);
        p->setBrush(theme::withOpacity(theme::kAccent, 0.15));
        p->drawRoundedRect(badge, 14, 14);
        icons::paint(*p, badge, QStringLiteral("confirmation_number"), theme::kAccent, 20);
        // The minus 19 puts the chevron's inclusive right edge on c.right(). For a 420 px row,
        // c.right() is 407, so the chevron covers 388..407.
        const QRect chevron(c.right() - 19, c.center().y() - 9, 20, 20);
        icons::paint(*p, chevron, QStringLiteral("chevron_right"), theme::white(0.38), 20);
        const QSize pillSize = ui::StatusPill::sizeFor(t.status);
        // The pill takes its own size from its text and ends 12 px before the chevron. It is
        // centred vertically with a 1 px downward nudge.
        const QRect pill(QPoint(chevron.left() - 12 - pillSize.width(), c.center().y() - pillSize.height() / 2 + 1),
                         pillSize);
        ui::StatusPill::paint(*p, pill, t.status, t.color);
        // The text column starts 13 px after the badge. Its width is chosen so its last pixel is
        // pill.left() - 13, leaving 12 free pixels before the pill.
        const QRect texts(badge.right() + 13, c.top(), pill.left() - 12 - badge.right() - 13, c.height());
        const QFont title = theme::font(theme::kBodyFamily, 700, 14);
        p->setFont(title);
        p->setPen(theme::kWhite);
        // The title goes in the upper half and is elided on the right to the column width. The
        // creation line below is drawn unelided in the lower half.
        p->drawText(texts.adjusted(0, 0, 0, -c.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(title).elidedText(t.title, Qt::ElideRight, texts.width()));
        p->setFont(AppTheme::textTheme().bodySmall);
        p->setPen(theme::white(0.54));
        p->drawText(texts.adjusted(0, c.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, t.created);
    }
    // Every row is 72 px high, and the width is whatever the view offers.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), 72};
    }

private:
    // Not owned; the model must outlive the delegate.
    const ui::RowModel<TicketRow> *m_model;
};

// Returns a word-wrapping label tagged with a textStyle property. Only an opacity below 1 tints
// it: for example, 0.54 gives a stylesheet colour of white at 54 %. At 1.0 the label keeps its
// default colour.
QLabel *text(const QString &t, const char *style, double opacity = 1.0)
{
    auto *l = new QLabel(t);
    l->setProperty("textStyle", style);
    l->setWordWrap(true);
    if (opacity < 1)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(theme::css(theme::white(opacity))));
    return l;
}

// Handles to the pieces that components and the other tests measure. Every one of them lives
// inside page's widget tree once the layouts have parented them.
struct Gallery {
    QWidget *page = nullptr;
    QVBoxLayout *col = nullptr;
    ActionGrid *grid = nullptr;
    InsetCard *card = nullptr;
    ui::MaxContentWidth *maxWidth = nullptr;
    QWidget *maxChild = nullptr;
    QList<IconBadge *> badges;
    ProfileWidget *profile = nullptr;
    ProfileFileWidget *profileFile = nullptr;
    ui::BlobBackground *blob = nullptr;
    ui::StatusPill *pill = nullptr;
    InfoRow *tapRow = nullptr;
};

// Builds a scrollable column of sample components on a fresh page. The two text controllers are
// only borrowed, so the callers keep them alive next to the window for as long as the page exists.
Gallery buildGallery(ui::TextController *name, ui::TextController *date)
{
    Gallery g;
    g.page = new QWidget;
    auto *outer = new QVBoxLayout(g.page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    // A resizable scroll widget makes the content follow the viewport width. Because of this,
    // components can require that nothing pushes the content wider than the page.
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    scroll->setWidget(content);
    g.col = new QVBoxLayout(content);
    g.col->setContentsMargins(0, 20, 0, 24);
    g.col->setSpacing(16);

    auto *head = new QWidget;
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(16, 0, 16, 0);
    auto *titles = new QVBoxLayout;
    titles->addWidget(text(QStringLiteral("Hallo, Alex"), "headlineMedium"));
    titles->addWidget(text(QStringLiteral("Willkommen zurück in deinem Kundenbereich"), "bodyMedium", 0.54));
    headRow->addLayout(titles, 1);
    g.profile = new ProfileWidget(QString(), false, [] {});
    // A fixed width of avatar plus 8 keeps the profile from growing, so the titles layout, added
    // with stretch 1, takes the remaining width.
    g.profile->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    g.profile->setFixedWidth(ProfileWidget::kAvatarSize + 8);
    headRow->addWidget(g.profile);
    g.col->addWidget(head);

    // Product card: title, pill, info rows.
    auto *productBox = new QWidget;
    auto *pc = new QVBoxLayout(productBox);
    pc->setContentsMargins(0, 0, 0, 0);
    pc->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    auto *productTitle = new QLabel(QStringLiteral("RootServer #1042"));
    productTitle->setFont(theme::font(theme::kBodyFamily, 700, 20));
    titleRow->addWidget(productTitle, 1);
    // Kept in the gallery so components can check its margins and its size against the text.
    g.pill = new ui::StatusPill(QStringLiteral("Aktiv"), theme::kGreen);
    titleRow->addWidget(g.pill);
    pc->addLayout(titleRow);
    pc->addSpacing(6);
    pc->addWidget(new InfoRow(QStringLiteral("tag"), QStringLiteral("Produkt ID"), QStringLiteral("1042")));
    pc->addWidget(new InfoRow(QStringLiteral("event"), QStringLiteral("Läuft aus am"), QStringLiteral("07.03.2025")));
    pc->addWidget(new InfoRow(QStringLiteral("euro"), QStringLiteral("Preis"),
                              ui::formatMoney(12.5) + QStringLiteral(" / Monat")));
    // Unlike the three rows above it, this row gets an accent colour and a tap callback, and its
    // value is a very long single string.
    g.tapRow = new InfoRow(QStringLiteral("link"), QStringLiteral("URL"),
                           QStringLiteral("https://paperless-1042.paperless.tavrel.example/dashboard"),
                           theme::kAccent, [] {});
    pc->addWidget(g.tapRow);
    g.card = new InsetCard(productBox);
    g.col->addWidget(g.card);

    // Five tiles in two columns fill three rows, with the last one alone. The "terminal" entry has
    // no callback and no colour. components reads tiles 0, 1 and 2 as row one left, row one right,
    // and row two left.
    g.grid = new ActionGrid({{QStringLiteral("play_arrow"), QStringLiteral("Starten"), [] {}, theme::kGreen},
                             {QStringLiteral("stop"), QStringLiteral("Stoppen"), [] {}, theme::kRed},
                             {QStringLiteral("restart_alt"), QStringLiteral("Neustarten"), [] {}, theme::kAmber},
                             {QStringLiteral("terminal"), QStringLiteral("Konsole"), {}, {}},
                             {QStringLiteral("backup"), QStringLiteral("Backups und Wiederherstellung der Daten"),
                              [] {}, {}}});
    g.col->addWidget(g.grid);

    // Badges and pills.
    auto *badgeRow = new QWidget;
    auto *br = new ui::FlowLayout(badgeRow, 12, 12);
    br->setContentsMargins(16, 0, 16, 0);
    const struct {
        const char *icon;
        QColor color;
        int size;
    } badges[] = {{"person_outline", theme::kAccent, 36},
                  {"computer", theme::kAccent, 40},
                  {"account_balance_wallet", theme::kGreen, 44},
                  {"confirmation_number", theme::kAmber, 56}};
    for (const auto &b : badges) {
        // Each badge is also collected in g.badges so components can check that it is square.
        auto *badge = new IconBadge(QLatin1String(b.icon), b.color, b.size);
        g.badges << badge;
        br->addWidget(badge);
    }
    br->addWidget(new ui::StatusPill(QStringLiteral("Gesperrt"), theme::kRed));
    br->addWidget(new ui::StatusPill(QStringLiteral("In Bearbeitung"), theme::kAmber));
    br->addWidget(new ui::StatusPill(QStringLiteral("archived"), theme::white(0.54)));
    // The height-for-width flag lets the column ask the flow layouts for a height that matches
    // their width once they wrap. The same policy is reused for the button and decor boxes.
    QSizePolicy hfw(QSizePolicy::Preferred, QSizePolicy::Preferred);
    hfw.setHeightForWidth(true);
    badgeRow->setSizePolicy(hfw);
    g.col->addWidget(badgeRow);

    // A form.
    auto *form = new QWidget;
    auto *fc = new QVBoxLayout(form);
    fc->setContentsMargins(0, 0, 0, 0);
    fc->setSpacing(14);
    fc->addWidget(text(QStringLiteral("Profil bearbeiten"), "titleLarge"));
    fc->addWidget(new TextFieldWidget(name, QStringLiteral("Vorname")));
    TextFieldWidget::Options ro;
    ro.readOnly = true;
    ro.onTap = [] {};
    fc->addWidget(new TextFieldWidget(date, QStringLiteral("Geburtsdatum"), ro));
    // Three input fields cover the filled, empty and error states.
    auto *floating = new ui::InputField(QStringLiteral("E-Mail-Adresse"));
    floating->setText(QStringLiteral("alex@example.org"));
    fc->addWidget(floating);
    auto *empty = new ui::InputField(QStringLiteral("Passwort"));
    fc->addWidget(empty);
    auto *wrong = new ui::InputField(QStringLiteral("Code"));
    wrong->setText(QStringLiteral("12"));
    wrong->setError(true);
    fc->addWidget(wrong);
    // The dropdown starts on "de". It lists an entry with an empty key, and a third entry built
    // with a trailing false flag.
    fc->addWidget(new AppDropdown(QStringLiteral("de"),
                                  {{QString(), QStringLiteral("Bitte wählen")},
                                   {QStringLiteral("de"), QStringLiteral("Deutschland")},
                                   {QStringLiteral("at"), QStringLiteral("Österreich"), false}},
                                  [](const QString &) {}));
    // The chip group gets five labels and the index 1.
    fc->addWidget(new ui::ChoiceChipGroup({QStringLiteral("Alle"), QStringLiteral("Offen"),
                                           QStringLiteral("In Bearbeitung"), QStringLiteral("Wartet auf Kunde"),
                                           QStringLiteral("Geschlossen")},
                                          1));
    auto *switchRow = new QHBoxLayout;
    switchRow->addWidget(text(QStringLiteral("Biometrische Sperre"), "bodyLarge"), 1);
    auto *sw = new ui::Switch;
    sw->setChecked(true);
    switchRow->addWidget(sw);
    switchRow->addWidget(new ui::Switch);
    fc->addLayout(switchRow);
    auto *consent = new QCheckBox(QStringLiteral("Ich stimme der sofortigen Ausführung zu"));
    consent->setChecked(true);
    fc->addWidget(consent);
    auto *buttonBox = new QWidget;
    buttonBox->setSizePolicy(hfw);
    auto *buttons = new ui::FlowLayout(buttonBox, 10, 10);
    // Plain, "outlined", "text" and busy buttons share one flow row and are told apart only by the
    // kind property or their class.
    buttons->addWidget(new QPushButton(QStringLiteral("Speichern")));
    auto *outlined = new QPushButton(QStringLiteral("Abbrechen"));
    outlined->setProperty("kind", "outlined");
    buttons->addWidget(outlined);
    auto *textButton = new QPushButton(QStringLiteral("Mehr"));
    textButton->setProperty("kind", "text");
    buttons->addWidget(textButton);
    auto *busy = new ui::BusyButton(QStringLiteral("Senden"));
    buttons->addWidget(busy);
    busy->setBusy(true);
    fc->addWidget(buttonBox);
    g.maxChild = form;
    // The form sits inside a 480 px MaxContentWidth. If the wrapper is 900 wide, the form is 480
    // wide at x = (900 - 480) / 2 = 210. A wrapper narrower than 480 makes the form fill it at x
    // 0.
    g.maxWidth = new ui::MaxContentWidth(form, 480);
    auto *formPad = new QWidget;
    auto *fp = new QVBoxLayout(formPad);
    fp->setContentsMargins(16, 8, 16, 8);
    fp->addWidget(g.maxWidth);
    g.col->addWidget(formPad);

    auto *decor = new QWidget;
    decor->setSizePolicy(hfw);
    auto *dr = new ui::FlowLayout(decor, 16, 16);
    dr->setContentsMargins(16, 0, 16, 0);
    // components expects this blob to be exactly 260 × 260 and transparent to mouse events.
    g.blob = new ui::BlobBackground(theme::kAccent, 260);
    dr->addWidget(g.blob);
    g.profileFile = new ProfileFileWidget(QString());
    // The file variant gets the avatar width, and components checks that both avatars come out the
    // same size.
    g.profileFile->setFixedWidth(ProfileWidget::kAvatarSize);
    dr->addWidget(g.profileFile);
    g.col->addWidget(decor);
    // The stretch keeps the sections packed at the top when the window is taller than the content.
    g.col->addStretch();
    // Parented directly to the page rather than added to a layout. components finds it by type and
    // checks that it sits 16 px in from the lower right corner.
    new ui::FloatingAddButton(g.page, QStringLiteral("Neues Ticket"));
    return g;
}

// The tolerance is inclusive and defaults to one pixel to absorb rounding. For example, near(10.5,
// 11.4) holds and near(10, 11.5) does not.
bool near(double a, double b, double tolerance = 1.0)
{
    return std::fabs(a - b) <= tolerance;
}

} // namespace

class TestRender : public QObject {
    Q_OBJECT
private slots:
    void fontsAreLoaded()
    {
        // The look is installed before the fonts are loaded and read, so the text theme and
        // translations this slot checks are in place.
        testing::installLookOnce();
        QVERIFY(AppTheme::loadFonts());
        const TextTheme &t = AppTheme::textTheme();
        // Only the prefix of the resolved heading family is compared, while the body family must
        // match exactly.
        QCOMPARE(QFontInfo(t.displayLarge).family().startsWith(QStringLiteral("Baloo 2")), true);
        QCOMPARE(QFontInfo(t.bodyMedium).family(), QStringLiteral("Manrope"));
        QCOMPARE(t.displayLarge.weight(), 800);
        QCOMPARE(t.headlineSmall.weight(), 600);
        QCOMPARE(t.titleMedium.weight(), 600);
        QCOMPARE(t.bodyLarge.weight(), 400);
        QCOMPARE(t.labelSmall.weight(), 500);
        QCOMPARE(t.bodyMedium.pixelSize(), 14);
        // German texts of the toolkit's own controls.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    }

    // Each text style, and the other weights widgets ask for, is drawn with
    // its own face: no glyph falls back to another font or a synthetic weight.
    void textStylesRenderInTheirFaces_data()
    {
        // The data function installs the look itself, because it runs before its test function and
        // may be the first code to need the text theme.
        testing::installLookOnce();
        const TextTheme &t = AppTheme::textTheme();
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("face");
        // Heading styles use the heading family and body styles the body family. Each style is
        // paired with the exact style name of the face it must resolve to.
        const QString heading = theme::kHeadingFamily, body = theme::kBodyFamily;
        const struct {
            const char *style;
            QString family;
            const char *face;
        } styles[] = {{"displayLarge", heading, "ExtraBold"}, {"displayMedium", heading, "ExtraBold"},
                      {"displaySmall", heading, "Bold"},      {"headlineLarge", heading, "Bold"},
                      {"headlineMedium", heading, "Bold"},    {"headlineSmall", heading, "SemiBold"},
                      {"titleLarge", heading, "SemiBold"},    {"titleMedium", body, "SemiBold"},
                      {"labelLarge", body, "SemiBold"},       {"bodyMedium", body, "Regular"},
                      {"labelSmall", body, "Medium"}};
        // One row per style, named after it; byName turns the name into that style's font.
        for (const auto &s : styles)
            QTest::newRow(s.style) << t.byName(QLatin1String(s.style)) << s.family << QString::fromLatin1(s.face);
        const struct {
            int weight;
            const char *face;
        } bodyWeights[] = {{300, "Light"}, {700, "Bold"}, {800, "ExtraBold"}};
        // Body weights that widgets request directly, outside the named styles, are added as rows
        // named "body 300", "body 700" and "body 800".
        for (const auto &w : bodyWeights)
            QTest::addRow("body %d", w.weight) << theme::font(body, w.weight, 14) << body << QString::fromLatin1(w.face);
    }
    void textStylesRenderInTheirFaces()
    {
        QFETCH(QFont, font);
        QFETCH(QString, family);
        QFETCH(QString, face);
        // The sample covers capitals, lowercase, umlauts, ß, an en dash, digits with a comma and
        // the euro sign, so any glyph missing from the face would force a fallback.
        QTextLayout layout(QStringLiteral("Aa Grüße aus Köln – 12,50 €"), font);
        layout.beginLayout();
        layout.createLine();
        // The layout has to be ended before glyphRuns() can report what was shaped.
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        // A fallback font would show up as a run of its own.
        for (const QGlyphRun &run : runs) {
            const QRawFont raw = run.rawFont();
            // Every run must come from the expected family and from exactly the expected face, so
            // neither a fallback font nor a synthesised weight passes.
            QVERIFY2(raw.familyName().startsWith(family), qPrintable(raw.familyName()));
            QCOMPARE(raw.styleName(), face);
        }
        // Glyph index 0 is the font's missing-glyph slot, so both indexes must be non-zero for "A"
        // and "a" to exist in this font.
        const QList<quint32> glyphs = QRawFont::fromFont(font).glyphIndexesForString(QStringLiteral("Aa"));
        QCOMPARE(glyphs.size(), 2);
        QVERIFY(glyphs[0] != 0 && glyphs[1] != 0);
    }

    void typography()
    {
        // Lists every text style by name, one label each, and saves the page at double resolution.
        testing::UiWindow w(900, 1100);
        auto *page = new QWidget;
        auto *col = new QVBoxLayout(page);
        col->setContentsMargins(24, 24, 24, 24);
        col->setSpacing(6);
        for (const QString &style : TextTheme::names())
            col->addWidget(text(style + QStringLiteral(" – Grüße aus Köln"), style.toLatin1().constData()));
        col->addStretch();
        // Navigation puts the page into the window, and the event loop runs before page->size() is
        // read so that the page has its laid-out size.
        ui::Navigator::instance().replaceAll(page);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        // At twice the size, to judge the letter forms.
        QImage image(page->size() * 2, QImage::Format_ARGB32_Premultiplied);
        // A device pixel ratio of 2 on an image twice the page size makes render() draw at double
        // density while the layout keeps its logical coordinates.
        image.setDevicePixelRatio(2);
        // The fill gives any area the page itself does not paint the app's background colour
        // instead of undefined pixels.
        image.fill(theme::kBackground);
        page->render(&image);
        QVERIFY(image.save(outputDir() + QStringLiteral("/typography.png")));
    }

    // One row per width class, named after the class.
    void components_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 3; ++i)
            QTest::newRow(kClasses[i].name) << i;
    }
    void components()
    {
        QFETCH(int, index);
        const WidthClass wc = kClasses[index];
        // Builds the gallery at the class width, checks the geometry of every measured component,
        // then saves the window.
        testing::UiWindow w(wc.width, 1500);
        ui::TextController name(QStringLiteral("Alex")), date(QStringLiteral("07.03.1990"));
        Gallery g = buildGallery(&name, &date);
        ui::Navigator::instance().replaceAll(g.page);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();

        const int width = g.page->width();
        // Nothing may force the page wider than a narrow window.
        QVERIFY(g.page->findChild<QScrollArea *>()->widget()->width() <= width);
        // Width classes.
        QCOMPARE(Responsive::isMobile(g.page), wc.width < 850);
        QCOMPARE(Responsive::isDesktop(g.page), wc.width >= 1100);

        // Action grid: its whole width less 16 on each side, as the inset card,
        // two columns, ratio 2.6, 16 apart.
        const auto tiles = g.grid->tiles();
        QCOMPARE(tiles[0]->x(), 16);
        // QRect::right() is inclusive, so adding 1 gives the outer edge. A tile at x 16 and 100
        // wide has right() 115, so its edge is 116.
        QVERIFY(near(tiles[1]->geometry().right() + 1, g.grid->width() - 16));
        for (ActionTile *t : tiles)
            QVERIFY2(near(double(t->width()) / t->height(), 2.6, 0.05), qPrintable(QString::number(t->width())));
        // The gap is the next tile's x minus the first tile's outer edge, both across a row and
        // down a column.
        QVERIFY(near(tiles[1]->x() - tiles[0]->geometry().right() - 1, 16));
        QVERIFY(near(tiles[2]->y() - tiles[0]->geometry().bottom() - 1, 16));
        // The grid must have been given exactly the height its own heightForWidth asks for at its
        // current width.
        QCOMPARE(g.grid->height(), g.grid->heightForWidth(g.grid->width()));

        // Inset card: the full width less 16 on each side.
        QCOMPARE(g.card->card()->x(), 16);
        // The inner card loses 16 px on each side of the outer width, and the child sits 16 px
        // from its own parent's left edge.
        QCOMPARE(g.card->card()->width(), g.card->width() - 32);
        QCOMPARE(g.card->child()->x(), 16);

        // Max content width.
        QCOMPARE(g.maxChild->width(), qMin(480, g.maxWidth->width()));
        // The constrained form is centred with integer halving of the spare width.
        QCOMPARE(g.maxChild->x(), (g.maxWidth->width() - g.maxChild->width()) / 2);

        // Badges: squares of their size.
        for (IconBadge *b : g.badges)
            QCOMPARE(b->size(), QSize(b->badgeSize(), b->badgeSize()));

        // Profile: the badge 4 from the avatar's right edge, on its bottom edge.
        QCOMPARE(g.profile->badgeRect().right(), g.profile->avatarRect().right() - 4);
        QCOMPARE(g.profile->badgeRect().bottom(), g.profile->avatarRect().bottom());
        QCOMPARE(g.profile->badgeRect().width(), 8 + 20 + 8 + 6);
        QCOMPARE(g.profileFile->avatarRect().size(), g.profile->avatarRect().size());

        // Blob: 260 square, no pointer events.
        QCOMPARE(g.blob->size(), QSize(260, 260));
        QVERIFY(g.blob->testAttribute(Qt::WA_TransparentForMouseEvents));

        // Pill: 10 left and right, 4 above and below.
        const QFontMetrics fm(g.pill->font());
        // The pill is 10 px wider than its text on each side and 4 px taller above and below. For
        // example, a 40 px text advance gives a 60 px pill, with 1 px of slack.
        QVERIFY(near(g.pill->width(), fm.horizontalAdvance(g.pill->text()) + 20));
        QVERIFY(near(g.pill->height(), fm.height() + 8));
        QCOMPARE(g.pill->contentsMargins(), QMargins(10, 4, 10, 4));

        // Floating add button at the lower right.
        auto *fab = g.page->findChild<ui::FloatingAddButton *>();
        // bottomRight() is inclusive, so on a 420 px wide page the button's last column must be
        // 403.
        QCOMPARE(fab->geometry().bottomRight(), QPoint(width - 1 - 16, g.page->height() - 1 - 16));

        save(w.window.get(), QStringLiteral("components-%1").arg(QLatin1String(wc.name)));
    }

    // 15 rows, three classes times five kinds, named like "mobile-error". The type column is cast
    // straight to AlertType, so the kind names here only match the alert shown if this list
    // follows that enum's order.
    void alerts_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("type");
        const char *kinds[] = {"error", "success", "warning", "confirm", "info"};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 5; ++k)
                QTest::addRow("%s-%s", kClasses[i].name, kinds[k]) << i << k;
    }
    void alerts()
    {
        QFETCH(int, index);
        QFETCH(int, type);
        const WidthClass wc = kClasses[index];
        testing::UiWindow w(wc.width, 700);
        ui::TextController name(QStringLiteral("Alex")), date(QStringLiteral("07.03.1990"));
        Gallery g = buildGallery(&name, &date);
        ui::Navigator::instance().replaceAll(g.page);
        // Indexed by the same type number, so the title and body must stay in the same order as
        // kinds.
        const struct {
            const char *title;
            const char *text;
        } texts[] = {{"Fehler", "Deine Zugangsdaten sind ungültig. Bitte versuche es erneut."},
                     {"Erfolgreich", "Dein Profil wurde gespeichert."},
                     {"Achtung", "Dein Guthaben reicht für diese Bestellung nicht aus."},
                     {"Ausloggen", "Möchtest du dich wirklich ausloggen?"},
                     {"Wartungsmodus", "Der Shop befindet sich aktuell im Wartungsmodus. Bitte versuche es später erneut."}};
        ui::AlertOptions o{ui::AlertType(type), QString::fromUtf8(texts[type].title), QString::fromUtf8(texts[type].text)};
        // Only the confirm kind gets its two button texts and colours.
        if (o.type == ui::AlertType::Confirm) {
            o.confirmText = QStringLiteral("Ja");
            o.cancelText = QStringLiteral("Abbrechen");
            o.confirmColor = theme::kGreen;
            o.cancelTextColor = Qt::white;
        }
        ui::Dialog d = ui::showAlert(o);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        QWidget *alertBox = d->widget()->findChild<QWidget *>(QStringLiteral("alert"));
        // The alert box is at most 400 px wide and keeps 24 px of margin per side on narrow
        // windows: 420 gives 372, and 960 or 1280 give 400.
        QCOMPARE(alertBox->width(), qMin(400, wc.width - 48));
        // The box is centred in the window within one pixel; with a 700 px high window its centre
        // row must be near 350.
        QVERIFY(near(alertBox->geometry().center().x(), wc.width / 2.0, 1));
        QVERIFY(near(alertBox->geometry().center().y(), 700 / 2.0, 1));
        auto *confirm = d->widget()->findChild<QPushButton *>(QStringLiteral("alertConfirm"));
        // The confirm button's bottom edge must lie above the alert box's height.
        QVERIFY(confirm->geometry().bottom() < alertBox->height());
        // The title is part of the file name, giving for example alert-mobile-Fehler.png.
        save(w.window.get(), QStringLiteral("alert-%1-%2").arg(QLatin1String(wc.name), QString::fromUtf8(texts[type].title)));
    }

    void overlays_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 3; ++i)
            QTest::newRow(kClasses[i].name) << i;
    }
    void overlays()
    {
        QFETCH(int, index);
        const WidthClass wc = kClasses[index];
        // At scale 1.0 the messages use their real fade and hold times, so they stay on screen
        // long enough to be photographed.
        ui::clock::setScale(1.0); // keep the messages on screen for the picture
        {
            testing::UiWindow w(wc.width, 700);
            // Set again once the window exists, so the scale in force for every message below is
            // 1.0.
            ui::clock::setScale(1.0);
            ui::TextController name(QStringLiteral("Alex")), date(QStringLiteral("07.03.1990"));
            Gallery g = buildGallery(&name, &date);
            ui::Navigator::instance().replaceAll(g.page);
            // The loading dialog stays open underneath the toast and snackbar until it is closed
            // after their picture.
            ui::Dialog loading = ui::showLoadingDialog(QStringLiteral("Deine Daten werden geladen, bitte warten..."));
            ui::showTopToast(QStringLiteral("Login erfolgreich. Willkommen!"));
            ui::showSnackbar(QStringLiteral("Fehler"), QStringLiteral("Es ist ein Fehler aufgetreten"), theme::kRed);
            // Each on its own: both at full opacity at once needs their hold
            // times to overlap on the test's clock, which a busy machine can miss.
            QTRY_VERIFY_WITH_TIMEOUT(fullyShown(w.window.get(), "topToast"), testing::kWaitMs);
            // The top toast sits 24 px below the window's top edge.
            QCOMPARE(w.window->findChild<QWidget *>(QStringLiteral("topToast"))->y(), 24);
            QTRY_VERIFY_WITH_TIMEOUT(fullyShown(w.window.get(), "snackbar"), testing::kWaitMs);
            // The snackbar is at most 560 px wide and keeps 16 px per side on narrow windows: 420
            // gives 388.
            QCOMPARE(w.window->findChild<QWidget *>(QStringLiteral("snackbar"))->width(), qMin(560, wc.width - 32));
            save(w.window.get(), QStringLiteral("overlays-%1").arg(QLatin1String(wc.name)));
            // The loading dialog is closed before the plain toast, so the second picture shows the
            // toast without it.
            loading->close();
            ui::showToast(QStringLiteral("In die Zwischenablage kopiert"));
            QTRY_VERIFY_WITH_TIMEOUT(fullyShown(w.window.get(), "toast"), testing::kWaitMs);
            save(w.window.get(), QStringLiteral("toast-%1").arg(QLatin1String(wc.name)));

            auto *sheetContent = new QWidget;
            auto *sc = new QVBoxLayout(sheetContent);
            sc->setContentsMargins(0, 0, 0, 0);
            sc->addWidget(text(QStringLiteral("Backup wiederherstellen"), "titleLarge"));
            sc->addWidget(text(QStringLiteral("Der aktuelle Stand des Servers wird dabei überschrieben."), "bodyMedium", 0.7));
            sc->addSpacing(12);
            sc->addWidget(new QPushButton(QStringLiteral("Wiederherstellen")));
            // The sheet content is handed over, and the sheet is found afterwards by its
            // "bottomSheet" object name.
            ui::Dialog sheet = ui::showBottomSheet(sheetContent);
            QWidget *frame = sheet->widget()->findChild<QWidget *>(QStringLiteral("bottomSheet"));
            QVERIFY(frame);
            // Slid up completely.
            QTRY_COMPARE_WITH_TIMEOUT(frame->geometry().bottom(), 699, testing::kWaitMs);
            // The sheet is capped at 640 px and otherwise spans the window.
            QCOMPARE(frame->width(), qMin(640, wc.width));
            save(w.window.get(), QStringLiteral("sheet-%1").arg(QLatin1String(wc.name)));
            sheet->close();

            // runTask waits until the picker's task has finished. For that reason the timer is
            // armed first: after 100 ms it saves the picture and cancels the topmost open dialog,
            // and that ends the wait.
            bool shot = false;
            QTimer::singleShot(100, [&] {
                save(w.window.get(), QStringLiteral("datepicker-%1").arg(QLatin1String(wc.name)));
                shot = true;
                ui::openDialogs().last()->close(ui::DialogOutcome::Cancelled);
            });
            testing::runTask(ui::pickDate({QDate(2025, 3, 7), {}, {}}));
            // Confirms that the picture was taken while the picker was open, not skipped.
            QVERIFY(shot);
            shot = false;
            // The same pattern as above, for the time picker.
            QTimer::singleShot(100, [&] {
                save(w.window.get(), QStringLiteral("timepicker-%1").arg(QLatin1String(wc.name)));
                shot = true;
                ui::openDialogs().last()->close(ui::DialogOutcome::Cancelled);
            });
            testing::runTask(ui::pickTime(QTime(14, 30)));
            QVERIFY(shot);
        }
        // Runs after the block's braces have destroyed the window and its dialogs, and sets the
        // clock scale to 0.01.
        ui::clock::setScale(0.01);
    }

    void listStates_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 3; ++i)
            QTest::newRow(kClasses[i].name) << i;
    }
    void listStates()
    {
        QFETCH(int, index);
        const WidthClass wc = kClasses[index];
        // A fresh list is saved in each state it passes through: its initial state, then failed,
        // empty, rows and refreshing.
        testing::UiWindow w(wc.width, 560);
        auto *list = new ui::ListView;
        ui::Navigator::instance().replaceAll(list);
        // Nothing has been set yet, so this picture shows the list's starting state.
        save(w.window.get(), QStringLiteral("list-loading-%1").arg(QLatin1String(wc.name)));
        list->setFailed(QStringLiteral("Die Tickets konnten nicht geladen werden."));
        save(w.window.get(), QStringLiteral("list-failed-%1").arg(QLatin1String(wc.name)));
        list->setEmpty(QStringLiteral("Du hast noch keine Tickets."));
        save(w.window.get(), QStringLiteral("list-empty-%1").arg(QLatin1String(wc.name)));
        const char *labels[] = {"Offen", "In Bearbeitung", "Wartet auf Kunde", "Geschlossen"};
        const QColor colors[] = {theme::kAccent, theme::kAmber, theme::white(0.54), theme::kGreen};
        QList<TicketRow> tickets;
        // Eight tickets with ids 4100–4107, whose label and colour cycle every four. Ticket 4105
        // (i = 5) gets labels[1] and amber.
        for (int i = 0; i < 8; ++i)
            tickets << TicketRow{QString::number(4100 + i), QStringLiteral("Server startet nicht mehr #%1").arg(4100 + i),
                                 QStringLiteral("Erstellt am 0%1.03.2025").arg(i + 1), QLatin1String(labels[i % 4]),
                                 colors[i % 4]};
        // Rows are keyed by ticket id, and the list is the model's parent, so it owns the model.
        auto *model = new ui::RowModel<TicketRow>([](const TicketRow &t) { return t.id; }, {}, list);
        model->setRows(tickets);
        list->setModel(model);
        // The delegate reads the same model the list shows, so the painted rows match the model
        // rows.
        list->setDelegate(new TicketRowDelegate(model, list));
        list->showRows();
        // The refresh indicator is switched on while rows are shown, and the state must stay List.
        list->scrollArea()->setRefreshing(true);
        save(w.window.get(), QStringLiteral("list-refreshing-%1").arg(QLatin1String(wc.name)));
        QCOMPARE(list->state(), ui::ListView::State::List);
    }

    // Every kind of button and the check box with the keyboard focus, one
    // under the other in "focus-rings.png"; focus keeps their sizes.
    void focusRings()
    {
        // Each focusable control is focused in turn; its size is checked and a picture with a 6 px
        // margin is taken.
        testing::UiWindow w(420, 900);
        auto *p = new QWidget;
        auto *col = new QVBoxLayout(p);
        col->setContentsMargins(16, 16, 16, 16);
        col->setSpacing(14);
        ui::Navigator::instance().replaceAll(p);
        // Adds a push button with optional kind and tone properties, left-aligned so it keeps its
        // size hint width instead of stretching.
        auto button = [col](const QString &text, const char *kind = nullptr, const char *tone = nullptr) {
            auto *b = new QPushButton(text);
            if (kind)
                b->setProperty("kind", QLatin1String(kind));
            if (tone)
                b->setProperty("tone", QLatin1String(tone));
            col->addWidget(b, 0, Qt::AlignLeft);
            return b;
        };
        QList<QWidget *> focusables;
        focusables << button(QStringLiteral("Speichern"));
        // Added without alignment, so this button stretches across the column.
        auto *wide = new QPushButton(QStringLiteral("Jetzt kostenpflichtig verlängern"));
        col->addWidget(wide);
        focusables << wide;
        focusables << button(QStringLiteral("Löschen"), nullptr, "danger");
        focusables << button(QStringLiteral("Abbrechen"), "outlined");
        focusables << button(QStringLiteral("Registrieren"), "text");
        focusables << button(QStringLiteral("Offen"), "chip");
        // A round icon button with its own radius, as the dashboard's menu button.
        auto *menu = button(QString(), "text");
        menu->setIcon(icons::icon(QStringLiteral("menu"), Qt::white, 26));
        menu->setIconSize(QSize(26, 26));
        menu->setFixedSize(44, 44);
        menu->setStyleSheet(QStringLiteral("QPushButton { padding: 0; border-radius: 22px; }"));
        focusables << menu;
        auto *tool = new QToolButton;
        tool->setIcon(icons::icon(QStringLiteral("arrow_back"), Qt::white, 24));
        tool->setIconSize(QSize(24, 24));
        tool->setAutoRaise(true);
        col->addWidget(tool, 0, Qt::AlignLeft);
        focusables << tool;
        auto *box = new QCheckBox(QStringLiteral("Ich akzeptiere die AGB"));
        col->addWidget(box, 0, Qt::AlignLeft);
        focusables << box;
        // The busy button is laid out but not in the focus list. It is switched to busy only after
        // the event loop has run, and it stays visible in the column.
        auto *busy = new ui::BusyButton(QStringLiteral("Speichern"));
        col->addWidget(busy);
        col->addStretch();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        busy->setBusy(true);

        QList<QImage> shots;
        for (QWidget *f : focusables) {
            const QSize before = f->size();
            f->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(f->hasFocus());
            for (int i = 0; i < 3; ++i)
                QApplication::processEvents();
            // Gaining focus must not change the widget's size.
            QCOMPARE(f->size(), before);
            // The wider focus border of the filled buttons takes its room from
            // the padding: content and size are the same focused or not.
            if (auto *b = qobject_cast<QPushButton *>(f)) {
                // initFrom copies the live focus state, so the copy keeps HasFocus while the
                // original has it cleared. The two options then differ only in focus.
                QStyleOptionButton o;
                o.initFrom(b);
                o.text = b->text();
                QStyleOptionButton focused = o;
                o.state &= ~QStyle::State_HasFocus;
                focused.state |= QStyle::State_HasFocus;
                QStyle *st = b->style();
                // Both the contents rect and the size computed from an 80 × 20 content size must
                // be equal with and without focus.
                QCOMPARE(st->subElementRect(QStyle::SE_PushButtonContents, &focused, b),
                         st->subElementRect(QStyle::SE_PushButtonContents, &o, b));
                QCOMPARE(st->sizeFromContents(QStyle::CT_PushButton, &focused, QSize(80, 20), b),
                         st->sizeFromContents(QStyle::CT_PushButton, &o, QSize(80, 20), b));
            }
            // Shots are grabbed from the parent page using the child's geometry widened by 6 px on
            // each side, so a ring drawn outside the widget is included.
            shots << p->grab(f->geometry().adjusted(-6, -6, 6, 6)).toImage();
        }

        // The filled button: the accent ring on its edge, a gap of the page
        // colour, then the fill.
        const QImage &filled = shots.first();
        const int mid = filled.width() / 2;
        auto close = [](QRgb a, const QColor &b) {
            // Colours match when each channel is within 6 of the reference; alpha is ignored.
            return qAbs(qRed(a) - b.red()) <= 6 && qAbs(qGreen(a) - b.green()) <= 6 && qAbs(qBlue(a) - b.blue()) <= 6;
        };
        // In the middle column, 1 px into the button is the accent ring, 3 px in is the page
        // colour gap, and 8 px in is the accent fill.
        QVERIFY(close(filled.pixel(mid, 6 + 1), theme::kAccent));
        QVERIFY(close(filled.pixel(mid, 6 + 3), theme::kBackground));
        QVERIFY(close(filled.pixel(mid, 6 + 8), theme::kAccent));

        // The shots are stacked with 8 px gaps and an 8 px left margin. Two shots 50 and 30 px
        // high give a sheet height of 8 + 58 + 38 = 104.
        int height = 8, width = 0;
        for (const QImage &i : shots) {
            height += i.height() + 8;
            width = qMax(width, i.width() + 16);
        }
        QImage sheet(width, height, QImage::Format_RGB32);
        sheet.fill(theme::kBackground);
        QPainter painter(&sheet);
        int y = 8;
        for (const QImage &i : shots) {
            painter.drawImage(8, y, i);
            y += i.height() + 8;
        }
        painter.end();
        QVERIFY(sheet.save(outputDir() + QStringLiteral("/focus-rings.png")));
        // The check box's ring is small: four times as large as well.
        const QImage &check = shots.last();
        QVERIFY(check.scaled(check.size() * 4).save(outputDir() + QStringLiteral("/focus-checkbox-x4.png")));
    }
};

// Creates the test application and runs the slots in order, each _data function supplying the rows
// for the slot of the same name.
QTEST_MAIN(TestRender)
#include "test_render.moc"
