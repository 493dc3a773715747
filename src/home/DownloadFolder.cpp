/*
 * Decides whether a folder typed or picked by the user may hold downloads. The input is expanded
 * to a plain path, then goes through checks on the text alone, then one on the file system, and
 * only with make are the folder and a probe file created. The first check that fails sets the
 * error and ends the run, so later ones can rely on an absolute, cleaned path.
 */
#include "home/DownloadFolder.h"

#include "core/Texts.h"
#include "playback/CacheFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Folders of the system: a download there would mix with the system's files,
// and deleting downloads there would reach them.
const QStringList systemFolders { u"/bin"_s, u"/boot"_s, u"/dev"_s, u"/etc"_s, u"/lib"_s, u"/lib32"_s, u"/lib64"_s,
    u"/libx32"_s, u"/proc"_s, u"/run"_s, u"/sbin"_s, u"/srv"_s, u"/sys"_s, u"/usr"_s, u"/var"_s };

// With home "/home/me", "~/Music" becomes "/home/me/Music"; mid(1) keeps the slash. A form such as
// "~other/Music" is left as it is and is later refused as not absolute.
QString expanded(QString typed, const QString& home)
{
    typed = typed.trimmed();
    if (typed.startsWith(u"file:"_s))
        typed = QUrl(typed).toLocalFile();
    if (typed == u"~"_s)
        return home;
    if (typed.startsWith(u"~/"_s))
        return home + typed.mid(1);
    return typed;
}

} // namespace

DownloadFolderCheck checkDownloadFolder(const QString& typed, const QString& home, bool make)
{
    DownloadFolderCheck check;
    const QString path = expanded(typed, home);
    // Input of nothing but spaces ends here too, since it was trimmed.
    if (path.isEmpty()) {
        check.error = QCoreApplication::translate("DownloadFolder", "No download location selected");
        return check;
    }
    if (!QDir::isAbsolutePath(path)) {
        check.path = path;
        check.error = QCoreApplication::translate(
            "DownloadFolder", "The download location must be a full path, such as %1/Music")
                          .arg(home);
        return check;
    }
    // Cleaning removes "..", double and trailing slashes, so "/home/me/Music/.." is compared as
    // "/home/me" and refused below.
    check.path = QDir::cleanPath(path);
    const QString cleanHome = QDir::cleanPath(home);
    // The home folder, or a folder that holds it: deleting downloads would reach everything in it.
    if (isInsideFolder(cleanHome, check.path)) {
        check.error = QCoreApplication::translate("DownloadFolder", "Choose a folder inside %1, not %2 itself")
                          .arg(cleanHome, check.path);
        return check;
    }
    for (const QString& system : systemFolders) {
        // The second condition is for a home that itself lies in a system folder: with home
        // "/var/lib/me", "/var/lib/me/Music" is accepted.
        if (isInsideFolder(check.path, system) && !isInsideFolder(check.path, cleanHome)) {
            check.error
                = QCoreApplication::translate("DownloadFolder", "%1 is a folder of the system; choose one of your own")
                      .arg(check.path);
            return check;
        }
    }
    const QFileInfo info(check.path);
    if (info.exists() && !info.isDir()) {
        check.error = QCoreApplication::translate("DownloadFolder", "%1 is a file, not a folder").arg(check.path);
        return check;
    }
    // Without make the disk is left untouched, and a folder that does not exist yet passes.
    if (!make)
        return check;
    if (!info.exists()) {
        if (!QDir().mkpath(check.path)) {
            check.error = QCoreApplication::translate("DownloadFolder", "The folder %1 cannot be made").arg(check.path);
            return check;
        }
    }
    // Creating a real file shows whether writing works, for instance on a read-only mount. The X's
    // are replaced to give an unused name, and the file is deleted when probe goes out of scope.
    QTemporaryFile probe(check.path + u"/.tolvane-write-check-XXXXXX"_s);
    if (!probe.open()) {
        check.error = QCoreApplication::translate("DownloadFolder", "Tolvane cannot write into %1").arg(check.path);
        return check;
    }
    return check;
}
