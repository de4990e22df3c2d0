// The toolkit's file dialog, which the pickers fall back to where the desktop
// offers none of its own (as here, offscreen), in the app's look.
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
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("maps")));
        engine::LocalMessenger messenger;
        QWidget window;
        window.resize(windowWidth, 560);
        window.show();
        plugins::FilePickerPlugin plugin(&messenger, &window);
        std::optional<MethodResult> answer;
        engine::MethodChannel(&messenger, ch::FilePicker)
            .invoke("pickFiles", QVariantMap{{"allowMultiple", true}}, [&](MethodResult r) { answer = r; });
        QTRY_VERIFY(plugin.openDialog());
        QFileDialog *dialog = plugin.openDialog();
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
        QTRY_VERIFY(answer);
    }
};

QTEST_MAIN(TestFileDialogLook)
#include "test_file_dialog_look.moc"
