#include "browse/M3uFiles.h"

#include "core/Log.h"

#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString separator = u" - "_s;

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

QByteArray m3uText(const QString& name, const QList<LibrarySong>& songs)
{
    QStringList lines { u"#EXTM3U"_s, u"#PLAYLIST:"_s + name };
    for (const LibrarySong& song : songs) {
        lines.append(
            u"#EXTINF:"_s + QString::number(song.duration) + u',' + song.artists.join(u'/') + separator + song.title);
        if (song.path && !song.path->isEmpty())
            lines.append(*song.path);
    }
    return lines.join(u'\n').toUtf8();
}

bool writeM3u(const QString& name, const QString& filePath, const QList<LibrarySong>& songs)
{
    const QString temporary = filePath + u".temp"_s;
    QString reason;
    {
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            reason = file.errorString();
        } else {
            const QByteArray text = m3uText(name, songs);
            if (file.write(text) != text.size() || !file.flush())
                reason = file.errorString();
            else if (::fsync(file.handle()) != 0)
                reason = QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    if (reason.isEmpty()
        && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(filePath).constData()) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    if (!reason.isEmpty()) {
        QFile::remove(temporary);
        logError(u"导出歌单失败："_s + reason);
        return false;
    }
    logInfo(u"歌单已导出到："_s + filePath);
    return true;
}

std::optional<M3uPlaylist> parseM3u(const QByteArray& text, QString* error)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString whole = decoder.decode(text);
    if (decoder.hasError()) {
        fail(error, u"the file is not UTF-8 text"_s);
        return std::nullopt;
    }
    M3uPlaylist playlist;
    for (const QString& raw : whole.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u"#EXTINF"_s)) {
            const QString rest = line.mid(8);
            const qsizetype comma = rest.indexOf(u',');
            if (comma < 0) {
                fail(error, u"an #EXTINF line without a comma"_s);
                return std::nullopt;
            }
            const QString display = rest.mid(comma + 1);
            M3uEntry entry;
            const qsizetype cut = display.indexOf(separator);
            if (cut >= 0) {
                entry.artist = display.left(cut).trimmed();
                entry.title = display.mid(cut + separator.size()).trimmed();
            } else {
                entry.title = display;
            }
            playlist.entries.append(entry);
        } else if (line.startsWith(u"#PLAYLIST:"_s)) {
            playlist.name = line.mid(10);
            logDebug(u"m3u文件歌单名："_s + *playlist.name);
        } else if (line.startsWith(u'#')) {
            continue;
        } else {
            if (playlist.entries.isEmpty()) {
                fail(error, u"a path before the first entry"_s);
                return std::nullopt;
            }
            playlist.entries.last().path = line;
        }
    }
    logDebug(u"共解析到"_s + QString::number(playlist.entries.size()) + u"首歌曲"_s);
    return playlist;
}

std::optional<M3uPlaylist> parseM3uFile(const QString& filePath, QString* error)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, file.errorString());
        return std::nullopt;
    }
    return parseM3u(file.readAll(), error);
}
