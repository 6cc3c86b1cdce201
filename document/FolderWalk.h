#pragma once

#include <QFileInfoList>
#include <QString>

// What the walks through folder trees share (the intake's folder expansion, the folders to
// search of the add-folders dialog): how a folder is known again, how a child path is made and
// what a listing holds.
//
// A folder is known by its real path (links resolved), so a folder met again through a link,
// or through another spelling, is the same folder and a link back up the tree is followed
// once. A listing holds folders and regular files, links followed, hidden ones included, in
// name order ignoring case; devices, pipes and sockets are left out.

// The key by which a walk knows it was in a folder already.
QString FolderWalkKey(const QString& folder);
// The folder joined with a child name by one '/'.
QString FolderWalkChild(const QString& folder, const QString& name);
// The entries of a folder; false (nothing listed) when it is no folder or cannot be read.
bool ListFolderEntries(const QString& folder, QFileInfoList& entries);
