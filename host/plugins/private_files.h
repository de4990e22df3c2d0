#pragma once
// What the client keeps on disk is for its user alone: folders it creates are
// 0700, files 0600.

#include <QString>

#include <functional>

namespace plugins {

// From here on whatever this process creates, the toolkit's files included
// (the file dialog's settings and their folders), is only its owner's,
// whatever umask it was started with: the user's umask with group and others
// masked out. Called before the application object exists.
void keepProcessFilesPrivate();
// Runs run with the user's own umask, so a program started from it (the
// browser) saves the user's files as the user has chosen. The umask belongs
// to the whole process: only for calls that return at once.
void withUserUmask(const std::function<void()> &run);

// The folder with its missing parents, each one made here only its owner's.
// True when the folder exists afterwards.
bool makePrivateFolder(const QString &path);
// Makes an existing file only its owner's, or creates it empty so; the file
// writes that replace it later keep those permissions.
bool makePrivateFile(const QString &path);

} // namespace plugins
