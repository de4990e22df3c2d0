// Replays every corpus file (seeds and every input that ever broke a target)
// through its fuzz target, so the test build checks them without clang.

#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

#include <functional>

#define TAVREL_FUZZ_TARGETS(X) X(reply) X(stored_entry) X(product) X(german_date) X(deep_link) X(push) X(form) X(console_frame) X(terminal_feed) X(screen_values)

#define TAVREL_DECLARE(name) extern "C" int tavrelFuzz_##name(const uint8_t *data, size_t size);
TAVREL_FUZZ_TARGETS(TAVREL_DECLARE)
#undef TAVREL_DECLARE

namespace {

using Target = int (*)(const uint8_t *, size_t);

const QList<QPair<QString, Target>> &targets()
{
#define TAVREL_ENTRY(name) {QStringLiteral(#name), &tavrelFuzz_##name},
    static const QList<QPair<QString, Target>> list{TAVREL_FUZZ_TARGETS(TAVREL_ENTRY)};
#undef TAVREL_ENTRY
    return list;
}

// Reproducers of findings whose mend has not landed yet, as "<target>/<file>"
// lines; a row of one is skipped with its note instead of taking the run down.
QSet<QString> openFindings()
{
    QSet<QString> open;
    QFile file(QStringLiteral(TAVREL_FUZZ_OPEN_FINDINGS));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return open;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            open.insert(line.section(QLatin1Char(' '), 0, 0));
    }
    return open;
}

} // namespace

class TestFuzzReplay : public QObject {
    Q_OBJECT
private slots:
    void everyTargetHasSeeds()
    {
        for (const auto &[name, target] : targets()) {
            const QDir dir(QStringLiteral(TAVREL_FUZZ_CORPUS "/") + name);
            QVERIFY2(!dir.entryList(QDir::Files).isEmpty(), qPrintable(name));
        }
    }

    void replay_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("index");
        const QSet<QString> open = openFindings();
        for (qsizetype i = 0; i < targets().size(); ++i) {
            const QString name = targets().at(i).first;
            const QDir dir(QStringLiteral(TAVREL_FUZZ_CORPUS "/") + name);
            for (const QString &file : dir.entryList(QDir::Files, QDir::Name)) {
                const QString row = name + QLatin1Char('/') + file;
                QTest::newRow(qPrintable(row)) << (open.contains(row) ? QString() : dir.filePath(file)) << int(i);
            }
        }
    }

    void replay()
    {
        QFETCH(QString, path);
        QFETCH(int, index);
        if (path.isEmpty())
            QSKIP("open finding: its mend has not landed yet");
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray input = file.readAll();
        // A finding aborts the process (the sanitizers' report or the target's
        // own check), which fails this test with the row's name.
        targets().at(index).second(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    }
};

QTEST_MAIN(TestFuzzReplay)
#include "test_fuzz_replay.moc"
