// The client against a damaged store: a stored entry of the wrong kinds,
// with huge or many values, not JSON or nested without end, a stored token
// with control characters, a key-value store that fails and a key-value file
// that can't be read. The client starts, signs in and keeps working, and what
// could be read of the entry is still there after the next save.

#include "support/core_fixture.h"
#include "support/test_helpers.h"

#include "main.h"
#include "models/auth.h"
#include "my_app.h"
#include "platform/serial_queue.h"
#include "screens/main/components/side_menu.h"
#include "screens/main/main_screen.h"
#include "tavrel.h"
#include "ui/elided_label.h"
#include "ui/navigator.h"
#include "ui/overlays.h"

#include "plugins/key_value_store.h"

#include "engine/channel.h"
#include "engine/channels.h"
#include "engine/local_messenger.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using testing::FakeReply;
using Json = api::Json;

namespace {

// What the account looks like once signed in.
const Json kProfile{{"money", "3.00"},      {"firstname", "Nora"},         {"lastname", "Lind"},
                    {"email", "nora@example.org"}, {"login_username", "nora"}, {"support_pin", "1234"},
                    {"tickets", 1}};

// The entry's text, built from a JSON object with a value added raw.
QString entryWith(const QString &rawMember)
{
    return QStringLiteral(R"({"email":"old@example.org","newsOn":true,"discountOn":true,)"
                          R"("loginUsernamePromptDismissed":true,"productname":"vps-7",)")
        + rawMember + QLatin1Char('}');
}

QString deepList(int depth) { return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']')); }

QString manyKeys(int count)
{
    QString out;
    out.reserve(count * 16);
    for (int i = 0; i < count; ++i)
        out += QStringLiteral("\"k%1\":%1,").arg(i);
    out.chop(1);
    return out;
}

QLineEdit *edit(QWidget *screen, const char *field)
{
    QWidget *f = screen ? screen->findChild<QWidget *>(QLatin1String(field)) : nullptr;
    return f ? f->findChild<QLineEdit *>() : nullptr;
}

QString currentName()
{
    QWidget *w = ui::Navigator::instance().current();
    return w ? w->objectName() : QString();
}

enum class Store { failing, directory, junkFile };

// The permission bits of a file or folder, as the system holds them.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

enum class Before { nothing, openFile, openFileNoUmask };

QCoro::Task<bool> storeCall(engine::BinaryMessenger *messenger, QString method, QVariant args)
{
    const engine::MethodChannel channel(messenger, engine::channels::KeyValueStore);
    const engine::MethodResult r = co_await channel.invoke(method, args);
    co_return r.ok();
}

} // namespace

Q_DECLARE_METATYPE(Store)
Q_DECLARE_METATYPE(Before)

// Entries of megabytes are read and written whole on each step; in a
// sanitizer build on a busy machine a step takes many seconds. Only how long
// a wait may last before the test calls it hung.
constexpr int kStoreWaitMs = 60000;

class TestHostileStore : public QObject {
    Q_OBJECT

    static void tearDownApp()
    {
        if (::tavrel)
            (void)QTest::qWaitFor(
                [] {
                    auto *queue = ::tavrel->findChild<platform::SerialQueue *>();
                    return !queue || queue->idle();
                },
                kStoreWaitMs);
        delete MyApp::instance();
        ui::Navigator::instance().resetForTests();
        delete ::tavrel;
        ::tavrel = nullptr;
        ::auth = nullptr; // owned by the controller
    }

    // Starts the application as the host does; it ends on the login or the
    // main screen.
    static bool start(testing::CoreFixture &f)
    {
        f.backend.on("GET", "profile", FakeReply::success(kProfile));
        f.backend.on("GET", "products", FakeReply::success(Json::array()));
        f.backend.on("GET", "affiliate", FakeReply::success({{"link", "x"}, {"clicks", 2}, {"money", "0.50"}}));
        f.backend.on("POST", "auth/login", FakeReply::success({{"access_token", "fresh-token"}}));
        return testing::runTask(appMain(f.backend.baseUrl()), kStoreWaitMs);
    }

    // Through the login screen, as a user signs in.
    static void signIn()
    {
        QWidget *login = ui::Navigator::instance().current();
        QLineEdit *identifier = edit(login, "identifierField");
        QLineEdit *password = edit(login, "passwordField");
        QVERIFY(identifier && password);
        identifier->setFocus();
        QTest::keyClicks(identifier, QStringLiteral("nora"));
        password->setFocus();
        QTest::keyClicks(password, QStringLiteral("geheim"));
        auto *button = login->findChild<QPushButton *>(QStringLiteral("loginButton"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The main screen shows the account and a reload works.
    static void keepsWorking()
    {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<MainScreen *>(ui::Navigator::instance().current()), kStoreWaitMs);
        auto *main = static_cast<MainScreen *>(ui::Navigator::instance().current());
        QTRY_COMPARE_WITH_TIMEOUT(main->drawerMenu()->nameLabel()->text(), QStringLiteral("Nora Lind"),
                                  kStoreWaitMs);
        QVERIFY(testing::runTask(::tavrel->getProfileData(), kStoreWaitMs).value_or(false));
        QVERIFY(ui::openDialogs().isEmpty());
    }

    // The entry as the last save left it.
    static Json savedEntry(testing::CoreFixture &f)
    {
        (void)QTest::qWaitFor([] { return ::tavrel->findChild<platform::SerialQueue *>()->idle(); },
                              kStoreWaitMs);
        return api::parseJson(f.plugins.keyValueStore->values.value(QStringLiteral("tavrel")));
    }

private slots:
    // Entries that can't be read count as absent: the client starts signed
    // out, the user signs in, and the next save writes an entry that reads.
    void unreadableEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("token");
        QTest::newRow("number where a text belongs") << entryWith(R"("firstname":7)") << "stored-token";
        QTest::newRow("text where a flag belongs") << entryWith(R"("biometricsOn":"yes")") << "stored-token";
        QTest::newRow("object where a number belongs") << entryWith(R"("money":{"eur":1})") << "stored-token";
        QTest::newRow("list for the old token key") << entryWith(R"("accessToken":["a"])") << "";
        QTest::newRow("cut short") << entryWith(QStringLiteral("\"firstname\":\"Ev")).chopped(1) << "stored-token";
        QTest::newRow("not JSON at all") << QStringLiteral("\x01\x02garbage\xff") << "stored-token";
        QTest::newRow("a list") << QStringLiteral(R"([{"email":"a@b"}])") << "stored-token";
        QTest::newRow("nested 100000 deep") << deepList(100000) << "stored-token";
        QTest::newRow("nested 100000 deep in a member")
            << entryWith(QStringLiteral("\"x\":") + deepList(100000)) << "stored-token";
        QTest::newRow("stored token with a line break")
            << entryWith(R"("twofactor_enabled":"no")") << "abc\r\nX-Injected: yes";
    }
    void unreadableEntry()
    {
        QFETCH(QString, entry);
        QFETCH(QString, token);
        testing::CoreFixture f;
        f.tavrel.reset(); // the entry builds its own
        f.plugins.keyValueStore->values[QStringLiteral("tavrel")] = entry;
        if (!token.isEmpty())
            f.credentials->secret = token;
        f.backend.acceptSession();
        const auto down = qScopeGuard([] { tearDownApp(); });
        QVERIFY(start(f));

        QTRY_COMPARE_WITH_TIMEOUT(currentName(), QStringLiteral("loginScreen"), kStoreWaitMs);
        for (const auto &r : f.backend.requests())
            QVERIFY2(!r.header("Authorization").contains(QLatin1String("X-Injected")), qPrintable(r.path));
        signIn();
        keepsWorking();
        QCOMPARE(f.backend.last("GET", "profile").header("Authorization"), QStringLiteral("Bearer fresh-token"));

        const Json saved = savedEntry(f);
        QVERIFY(saved.is_object());
        std::unique_ptr<Tavrel> reread(Tavrel::fromJson(f.plugins.keyValueStore->values.value("tavrel")));
        QVERIFY2(reread, "the next save writes an entry that reads");
        QCOMPARE(reread->email.value(), QStringLiteral("nora@example.org"));
        QTRY_COMPARE_WITH_TIMEOUT(f.credentials->secret.value_or(QString()), QStringLiteral("fresh-token"),
                                  kStoreWaitMs);
    }

    // Entries that read, however odd: the stored session goes on, and every
    // value the entry held is saved back as it was.
    void readableEntryIsKept_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const QString huge(8 * 1024 * 1024, QLatin1Char('x'));
        QTest::newRow("an 8 MB text") << entryWith(QStringLiteral("\"domainName\":\"") + huge + "\"") << "domainName"
                                      << huge;
        QTest::newRow("200000 keys of its own")
            << entryWith(manyKeys(200000) + QStringLiteral(",\"cores\":\"4\"")) << "cores" << "4";
        QTest::newRow("members of any kind we don't know")
            << entryWith(R"("extra":{"a":[1,{"b":null}]},"z":null,"cores":"2")") << "cores" << "2";
        QTest::newRow("nested 200 deep in a member")
            << entryWith(QStringLiteral("\"x\":") + deepList(200) + QStringLiteral(",\"disc\":\"80 GB\""))
            << "disc" << "80 GB";
        QTest::newRow("texts with control characters and odd Unicode")
            << entryWith(R"("disc":"a\u0000b\r\n\ud83d\ude00\u202e")") << "disc"
            << QString::fromUtf8("a\0b\r\n\xF0\x9F\x98\x80\xE2\x80\xAE", 12);
    }
    void readableEntryIsKept()
    {
        QFETCH(QString, entry);
        QFETCH(QString, key);
        QFETCH(QString, value);
        testing::CoreFixture f;
        f.tavrel.reset();
        f.plugins.keyValueStore->values[QStringLiteral("tavrel")] = entry;
        f.credentials->secret = QStringLiteral("stored-token");
        f.backend.acceptSession();
        const auto down = qScopeGuard([] { tearDownApp(); });
        QVERIFY(start(f));

        keepsWorking();
        QCOMPARE(f.backend.last("GET", "profile").header("Authorization"), QStringLiteral("Bearer stored-token"));
        const Json saved = savedEntry(f);
        QVERIFY(saved.is_object());
        QCOMPARE(api::toQString(saved.value(key.toStdString(), std::string())), value);
        // The settings the user made and nothing of the account reloads.
        QCOMPARE(saved.value("newsOn", false), true);
        QCOMPARE(saved.value("discountOn", false), true);
        QCOMPARE(saved.value("loginUsernamePromptDismissed", false), true);
        QCOMPARE(saved.value("productname", std::string()), std::string("vps-7"));
        QCOMPARE(saved.value("email", std::string()), std::string("nora@example.org")); // reloaded
        QCOMPARE(f.credentials->secret.value_or(QString()), QStringLiteral("stored-token"));
    }

    // The entry holds name, e-mail, balance and support PIN: from the first
    // write on, only the user can read it, in folders only the user can open;
    // a file an earlier start left open is closed at start.
    void storeIsPrivate_data()
    {
        QTest::addColumn<Before>("before");
        QTest::addColumn<QString>("step"); // the last store call: "none", "setString" or "clear"
        QTest::newRow("first write, folders made for it") << Before::nothing << "setString";
        QTest::newRow("first write, no umask") << Before::openFileNoUmask << "setString";
        QTest::newRow("open file from an earlier start, before any write") << Before::openFile << "none";
        QTest::newRow("open file, then a write") << Before::openFile << "setString";
        QTest::newRow("cleared at sign-out") << Before::nothing << "clear";
    }
    void storeIsPrivate()
    {
        QFETCH(Before, before);
        QFETCH(QString, step);
        QTemporaryDir dir;
        const QString parent = dir.filePath(QStringLiteral("share"));
        const QString folder = parent + QStringLiteral("/Tavrel");
        const QString path = folder + QStringLiteral("/key_value_store.ini");
        const mode_t umaskWas = ::umask(before == Before::openFileNoUmask ? 0 : 022);
        const auto restore = qScopeGuard([umaskWas] { ::umask(umaskWas); });
        if (before != Before::nothing) {
            // As a start before this one left it: open to every local user.
            QVERIFY(QDir().mkpath(folder));
            QFile open(path);
            QVERIFY(open.open(QIODevice::WriteOnly));
            open.write("[General]\nother=kept\n");
            open.close();
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                    | QFile::ReadOther | QFile::WriteOther));
        }
        engine::LocalMessenger messenger;
        plugins::KeyValueStorePlugin store(&messenger, path);
        if (step != QLatin1String("none")) {
            const QVariantMap args{{QStringLiteral("key"), QStringLiteral("tavrel")},
                                   {QStringLiteral("value"), QStringLiteral(R"({"support_pin":"4711"})")}};
            QVERIFY(testing::runTask(storeCall(&messenger, QStringLiteral("setString"), args)).value_or(false));
        }
        if (step == QLatin1String("clear"))
            QVERIFY(testing::runTask(storeCall(&messenger, QStringLiteral("clear"), {})).value_or(false));

        QCOMPARE(QString::number(modeOf(path), 8), QStringLiteral("600"));
        if (before == Before::nothing) {
            QCOMPARE(QString::number(modeOf(folder), 8), QStringLiteral("700"));
            QCOMPARE(QString::number(modeOf(parent), 8), QStringLiteral("700"));
        }
        // What was stored still reads.
        QSettings reread(path, QSettings::IniFormat);
        if (step == QLatin1String("setString"))
            QCOMPARE(reread.value(QStringLiteral("tavrel")).toString(), QStringLiteral(R"({"support_pin":"4711"})"));
        if (before != Before::nothing && step != QLatin1String("clear"))
            QCOMPARE(reread.value(QStringLiteral("other")).toString(), QStringLiteral("kept"));
    }

    // A store that fails or a file that can't be read: a fresh start that
    // works all the same.
    void unreadableStore_data()
    {
        QTest::addColumn<Store>("store");
        QTest::newRow("every call fails") << Store::failing;
        QTest::newRow("a folder where the file belongs") << Store::directory;
        QTest::newRow("a file of binary junk") << Store::junkFile;
    }
    void unreadableStore()
    {
        QFETCH(Store, store);
        testing::CoreFixture f;
        f.tavrel.reset();
        f.credentials->secret = QStringLiteral("stored-token");
        f.backend.acceptSession();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("key_value_store.ini"));
        std::unique_ptr<plugins::KeyValueStorePlugin> real;
        if (store == Store::failing) {
            f.plugins.keyValueStore->fail = true;
        } else {
            if (store == Store::directory) {
                QVERIFY(QDir().mkpath(path + QStringLiteral("/tavrel")));
            } else {
                QFile junk(path);
                QVERIFY(junk.open(QIODevice::WriteOnly));
                static const char head[] = "[General]\ntavrel=@Variant(\x00\x00\x00\x7f\xff\xff\xff\xff";
                QByteArray bytes(head, sizeof(head) - 1);
                for (int i = 0; i < 4096; ++i)
                    bytes += char((i * 131) & 0xff);
                junk.write(bytes);
            }
            real = std::make_unique<plugins::KeyValueStorePlugin>(&f.messenger, path); // replaces the fake
        }
        const auto down = qScopeGuard([] { tearDownApp(); });
        QVERIFY(start(f));

        QTRY_COMPARE_WITH_TIMEOUT(currentName(), QStringLiteral("loginScreen"), kStoreWaitMs);
        signIn();
        keepsWorking();
        QCOMPARE(f.backend.last("GET", "profile").header("Authorization"), QStringLiteral("Bearer fresh-token"));
        QVERIFY(QTest::qWaitFor([] { return ::tavrel->findChild<platform::SerialQueue *>()->idle(); },
                                kStoreWaitMs));
        if (store == Store::junkFile) {
            // The file is written anew and reads back.
            QSettings reread(path, QSettings::IniFormat);
            std::unique_ptr<Tavrel> t(Tavrel::fromJson(reread.value(QStringLiteral("tavrel")).toString()));
            QVERIFY(t);
            QCOMPARE(t->email.value(), QStringLiteral("nora@example.org"));
        }
    }
};

QTEST_MAIN(TestHostileStore)
#include "test_hostile_store.moc"
