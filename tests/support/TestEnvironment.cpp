/*
 * Gives the test process a throwaway home and reads fixture files from a folder set at build time.
 * The temporary folder sits in a static holder, from which homeDir() takes its path, and is
 * removed when the process exits normally.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir>& homeHolder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

void setEnv(const char* name, const QString& value)
{
    ::setenv(name, QFile::encodeName(value).constData(), 1);
}
} // namespace

namespace testenv {

void isolateHome()
{
    auto& dir = homeHolder();
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tolvane-test-XXXXXX"));
    dir->setAutoRemove(true);
    const QString home = dir->path();
    for (const char* sub : { "config", "data", "cache", "state", "run" })
        QDir(home).mkpath(QString::fromLatin1(sub));
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setEnv("HOME", home);
    setEnv("XDG_CONFIG_HOME", home + QStringLiteral("/config"));
    setEnv("XDG_DATA_HOME", home + QStringLiteral("/data"));
    setEnv("XDG_CACHE_HOME", home + QStringLiteral("/cache"));
    setEnv("XDG_STATE_HOME", home + QStringLiteral("/state"));
    setEnv("TMPDIR", home);
    // With the variable set, the session's own runtime folder and its sockets stay reachable.
    if (!std::getenv("TOLVANE_KEEP_RUNTIME_DIR"))
        setEnv("XDG_RUNTIME_DIR", home + QStringLiteral("/run"));
}

QString homeDir()
{
    // Empty until isolateHome() has run.
    return homeHolder() ? homeHolder()->path() : QString();
}

QString fixturePath(const QString& relative)
{
    return QStringLiteral(TOLVANE_FIXTURES_DIR "/") + relative;
}

QByteArray readFixture(const QString& relative)
{
    QFile file(fixturePath(relative));
    // Ends the whole program, not just the running test.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relative));
    return file.readAll();
}

} // namespace testenv
