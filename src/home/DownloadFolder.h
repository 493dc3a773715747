#pragma once

#include <QString>

// A download folder the user typed or picked, checked before anything is
// written there or deleted from it.
struct DownloadFolderCheck
{
    // The folder as it is used: "~" expanded, a file URL made a path, cleaned.
    QString path;
    // Empty when the folder is fit; otherwise the reason, in the interface's language.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Checks `typed`: an absolute folder (after expanding "~"), not the home folder
// itself nor one of its parents nor a system folder, and not a file. With
// `make`, also that it exists or can be made (it is made) and takes a new file.
// `home` is the user's home folder.
DownloadFolderCheck checkDownloadFolder(const QString& typed, const QString& home, bool make);
