/*
 * Derives the application's folders from Qt's standard locations and can build the temporary cache
 * tree one level at a time.
 */
#include "core/AppFolders.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

QString applicationSupportDir()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString temporaryDir()
{
    return QDir::cleanPath(QDir::tempPath());
}

QString cacheRootDir()
{
    return applicationSupportDir() + u"/tl_caches"_s;
}

QString logFolder()
{
    return cacheRootDir() + u"/logs"_s;
}

bool ensureTempCacheFolders(const QString& base)
{
    QDir dir(base);
    for (const QString& name : { u"tl_caches"_s, u"songs"_s }) {
        // mkdir makes a single level, so a missing base fails here. The cd below makes "songs"
        // land inside "tl_caches".
        if (!dir.exists(name) && !dir.mkdir(name))
            return false;
        if (!dir.cd(name))
            return false;
    }
    return true;
}
