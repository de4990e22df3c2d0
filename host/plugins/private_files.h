#pragma once
// What the client keeps on disk is for its user alone: folders it creates are
// 0700, files 0600.

#include <QString>

namespace plugins {

// The folder with its missing parents, each one made here only its owner's.
// True when the folder exists afterwards.
bool makePrivateFolder(const QString &path);
// Makes an existing file only its owner's, or creates it empty so; the file
// writes that replace it later keep those permissions.
bool makePrivateFile(const QString &path);

} // namespace plugins
