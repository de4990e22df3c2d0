#include "private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace plugins {

namespace {
constexpr QFile::Permissions kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;

bool g_private = false;
mode_t g_userUmask = 0;

// The umask the process was started with; the current one before
// keepProcessFilesPrivate.
mode_t userUmask()
{
    if (g_private)
        return g_userUmask;
    const mode_t current = ::umask(kGroupAndOthers);
    ::umask(current);
    return current;
}
} // namespace

void keepProcessFilesPrivate()
{
    const mode_t before = ::umask(kGroupAndOthers);
    if (!g_private) {
        g_userUmask = before;
        g_private = true;
    }
    // What the user masks for the owner stays masked.
    ::umask(g_userUmask | kGroupAndOthers);
}

void withUserUmask(const std::function<void()> &run)
{
    const mode_t before = ::umask(userUmask());
    run();
    ::umask(before);
}

bool makePrivateFolder(const QString &path)
{
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).path();
    if (parent == folder || !makePrivateFolder(parent))
        return false;
    // Folders that already exist are the user's choice and stay as they are.
    return QDir().mkdir(folder, kOwnerOnlyFolder) || QFileInfo(folder).isDir();
}

bool makePrivateFile(const QString &path)
{
    QFile file(path);
    if (!file.exists()) {
        // Created with the permissions at once: never readable by others, not even briefly.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile))
            return file.exists() && file.setPermissions(kOwnerOnlyFile);
        file.close();
        return true;
    }
    return file.setPermissions(kOwnerOnlyFile);
}

} // namespace plugins
