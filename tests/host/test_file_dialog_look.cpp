// The toolkit's file dialog, which the pickers fall back to where the desktop
// offers none of its own (as here, offscreen), in the app's look.
#include "support/tab_walk.h"
#include "support/wait_bound.h"
#include "plugins/file_picker.h"

#include "engine/channel.h"
#include "engine/channels.h"
#include "engine/local_messenger.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyleOptionHeader>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <optional>

namespace ch = engine::channels;
using engine::MethodResult;

namespace {

// Whether every visible pixel is a grey or the accent: none of the toolkit's
// yellow folders and coloured pages.
bool monochrome(const QIcon &icon)
{
    const QImage image = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    int seen = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            if (c.alpha() < 128)
                continue;
            ++seen;
            const bool grey = c.hsvSaturation() < 24;
            const bool accent = qAbs(c.hsvHue() - theme::kAccent.hsvHue()) < 12;
            if (!grey && !accent)
                return false;
        }
    }
    return seen > 0;
}

// The picker asked for files over a window of the given width, which makes
// it open the toolkit's dialog.
struct Picking {
    explicit Picking(int windowWidth) : plugin(&messenger, &window)
    {
        window.resize(windowWidth, 560);
        window.show();
        engine::MethodChannel(&messenger, ch::FilePicker)
            .invoke("pickFiles", QVariantMap{{"allowMultiple", true}}, [this](MethodResult r) { answer = r; });
    }

    QTemporaryDir dir;
    engine::LocalMessenger messenger;
    QWidget window;
    std::optional<MethodResult> answer;
    plugins::FilePickerPlugin plugin;
};

// A button's face, clear of where its ring runs (the border and its 8 px
// corners).
QImage faceOf(QWidget *w)
{
    return w->grab(w->rect().adjusted(8, 8, -8, -8)).toImage();
}

} // namespace

class TestFileDialogLook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::installApplicationLook(*qApp); }

    void fallbackDialogHasTheAppsLook_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("wide window") << 900;
        QTest::newRow("narrow window") << 380;
    }
    void fallbackDialogHasTheAppsLook()
    {
        QFETCH(int, windowWidth);
        Picking picking(windowWidth);
        const QTemporaryDir &dir = picking.dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("maps")));
        QTRY_VERIFY(picking.plugin.openDialog());
        QFileDialog *dialog = picking.plugin.openDialog();
        QTRY_VERIFY(dialog->isVisible());
        auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY2(details, "no desktop dialog here: the toolkit's own is shown");
        dialog->setViewMode(QFileDialog::Detail);
        dialog->setDirectory(dir.path());
        QTRY_VERIFY(details->isVisible());

        // The app's icons, not the toolkit's colour ones.
        auto *model = dialog->findChild<QFileSystemModel *>();
        QVERIFY(model);
        QVERIFY(monochrome(model->fileIcon(model->index(dir.filePath(QStringLiteral("maps"))))));
        for (const char *name : {"backButton", "toParentButton", "newFolderButton", "detailModeButton"}) {
            auto *button = dialog->findChild<QToolButton *>(QLatin1String(name));
            QVERIFY2(button && monochrome(button->icon()), name);
        }

        // Each column title has the room its text needs in the header's own font.
        QHeaderView *header = details->header();
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i))
                continue;
            QStyleOptionHeader option;
            option.initFrom(header);
            option.section = i;
            option.text = model->headerData(i, Qt::Horizontal).toString();
            option.fontMetrics = header->fontMetrics();
            const int needed = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header)
                                   .width();
            QVERIFY2(header->sectionSize(i) >= needed, qPrintable(option.text));
        }

        // The entries' type names fit their column once the folder is read.
        const int type = 2;
        const QAbstractItemView *view = details;
        QTRY_VERIFY(view->sizeHintForColumn(type) > 0);
        QTRY_VERIFY(header->sectionSize(type) >= view->sizeHintForColumn(type));
        // ... and no column runs past the view's edge.
        QTRY_VERIFY(header->length() <= details->viewport()->width());

        // Dark surfaces: the list is drawn on the app's surface colour.
        const QImage shot = details->viewport()->grab().toImage();
        QCOMPARE(QColor(shot.pixel(shot.width() - 4, shot.height() - 4)).name(), theme::kSurface.name());

        dialog->reject();
        QTRY_VERIFY(picking.answer);
    }

    // Tab through the dialog as a keyboard user: every stop shows its ring,
    // the tool buttons among them, in either view.
    void everyStopShowsItsRing_data()
    {
        QTest::addColumn<int>("viewMode");
        QTest::newRow("detail view") << int(QFileDialog::Detail);
        QTest::newRow("list view") << int(QFileDialog::List);
    }
    void everyStopShowsItsRing()
    {
        QFETCH(int, viewMode);
        Picking picking(900);
        QVERIFY(QDir(picking.dir.path()).mkdir(QStringLiteral("maps")));
        QTRY_VERIFY(picking.plugin.openDialog());
        QFileDialog *dialog = picking.plugin.openDialog();
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY2(dialog->findChild<QTreeView *>(QStringLiteral("treeView")),
                 "no desktop dialog here: the toolkit's own is shown");
        dialog->setViewMode(QFileDialog::ViewMode(viewMode));
        dialog->setDirectory(picking.dir.path());
        dialog->activateWindow();
        QTRY_VERIFY(dialog->isActiveWindow());
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(name->hasFocus());

        // The tool buttons' faces, before any has had the focus.
        QList<QToolButton *> buttons;
        QList<QImage> faces;
        for (QToolButton *button : dialog->findChildren<QToolButton *>()) {
            if (!button->isVisible() || !button->isEnabled() || !(button->focusPolicy() & Qt::TabFocus))
                continue;
            buttons << button;
            faces << faceOf(button);
        }
        QVERIFY(buttons.size() >= 3);

        const QList<testing::TabStop> stops = testing::walkTabStops(dialog, 40);
        QStringList names, ringless;
        for (const testing::TabStop &stop : stops) {
            names << testing::describe(stop.widget);
            if (!stop.showsRing)
                ringless << names.last();
        }
        const QString all = names.join(QStringLiteral(", "));
        for (QToolButton *button : std::as_const(buttons))
            QVERIFY2(names.contains(testing::describe(button)),
                     qPrintable(testing::describe(button) + QStringLiteral(" not among ") + all));
        QVERIFY2(ringless.isEmpty(), qPrintable(QStringLiteral("no ring on ") + ringless.join(QStringLiteral(", "))
                                                + QStringLiteral(" in ") + all));

        // The ring takes no room: a focused button's face stays as it was.
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            buttons.at(i)->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(buttons.at(i)->hasFocus());
            QVERIFY2(faceOf(buttons.at(i)) == faces.at(i), qPrintable(testing::describe(buttons.at(i))));
        }

        dialog->reject();
        QTRY_VERIFY(picking.answer);
    }
};

QTEST_MAIN(TestFileDialogLook)
#include "test_file_dialog_look.moc"
