#include "private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace plugins {

namespace {
constexpr QFile::Permissions kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
} // namespace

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
