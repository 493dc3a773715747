#include "browse/M3uFiles.h"

#include "core/Log.h"

#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString separator = u" - "_s;
const QString artistLine = u"#EXTART:"_s;
const QString fileUrl = u"file://"_s;
// No line of a playlist comes near this; a longer one is not a playlist.
constexpr qsizetype maxLineBytes = 64 * 1024;

bool fail(M3uReadError* error, const QString& reason, bool tooLarge = false)
{
    if (error)
        *error = M3uReadError { reason, tooLarge };
    return false;
}

// A character that ends a line for this reader or for another player, or
// that a terminal acts on.
bool breaksLine(QChar c)
{
    return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
        || c.category() == QChar::Separator_Paragraph;
}

// A name, artist or title on one line: each such character becomes a blank.
QString oneLine(QString text)
{
    std::replace_if(text.begin(), text.end(), breaksLine, QChar(u' '));
    return text;
}

QString withoutTrailingBlanks(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

QString withoutLeadingDotSlashes(QString path)
{
    while (path.startsWith(u"./"_s))
        path.remove(0, 2);
    return path;
}

// The display text after the duration's comma, as the reader has it (the
// line trimmed), split into artist and title. `knownArtist` is the artist of
// an "#EXTART:" line just before.
M3uEntry splitDisplay(const QString& display, const std::optional<QString>& knownArtist)
{
    M3uEntry entry;
    if (knownArtist) {
        qsizetype start = 0;
        while (start < display.size() && display.at(start).isSpace())
            ++start;
        if (QStringView(display).mid(start).startsWith(*knownArtist)) {
            const QString rest = display.mid(start + knownArtist->size());
            if (rest == u" -"_s || rest.startsWith(separator)) {
                entry.artist = *knownArtist;
                entry.title = rest.mid(separator.size()).trimmed();
                return entry;
            }
        }
    }
    const qsizetype cut = display.indexOf(separator);
    if (cut >= 0) {
        entry.artist = display.left(cut).trimmed();
        entry.title = display.mid(cut + separator.size()).trimmed();
    } else if (display.endsWith(u" -"_s)) {
        // "<artist> - " with an empty title, its blank trimmed away with the line's.
        entry.artist = display.chopped(2).trimmed();
    } else {
        entry.title = display;
    }
    return entry;
}

// The path line that reads back as this path: as it is when it can be, so
// other players read it too.
QString pathLine(const QString& path)
{
    const bool plain
        = std::none_of(path.begin(), path.end(), breaksLine) && path == path.trimmed() && !path.startsWith(fileUrl);
    if (!plain)
        return fileUrl + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
    // "#..." would read as a comment; "./#..." names the same relative file.
    if (withoutLeadingDotSlashes(path).startsWith(u'#'))
        return u"./"_s + path;
    return path;
}

QString pathOfLine(const QString& line)
{
    if (line.startsWith(fileUrl))
        return QUrl::fromPercentEncoding(line.mid(fileUrl.size()).toUtf8());
    if (line.startsWith(u"./"_s) && withoutLeadingDotSlashes(line).startsWith(u'#'))
        return line.mid(2);
    return line;
}

} // namespace

QByteArray m3uText(const QString& name, const QList<LibrarySong>& songs)
{
    QStringList lines { u"#EXTM3U"_s, u"#PLAYLIST:"_s + oneLine(name) };
    for (const LibrarySong& song : songs) {
        const QString artist = oneLine(song.artists.join(u'/'));
        const QString title = oneLine(song.title);
        const QString display = artist + separator + title;
        // The reader cuts at the first " - ": an artist that holds one is named
        // on a line of its own, which other players pass over.
        if (splitDisplay(withoutTrailingBlanks(display), std::nullopt).artist != artist.trimmed())
            lines.append(artistLine + artist.trimmed());
        lines.append(u"#EXTINF:"_s + QString::number(song.duration) + u',' + display);
        if (song.path && !song.path->isEmpty())
            lines.append(pathLine(*song.path));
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

std::optional<M3uPlaylist> parseM3u(const QByteArray& text, M3uReadError* error)
{
    if (text.size() > m3uMaxFileBytes) {
        fail(error, u"the file is larger than %1 bytes"_s.arg(m3uMaxFileBytes), true);
        return std::nullopt;
    }
    M3uPlaylist playlist;
    std::optional<QString> knownArtist;
    // Line by line, so the whole text is never held decoded.
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArrayView bytes = QByteArrayView(text).sliced(start, end - start);
        start = end + 1;
        if (bytes.size() > maxLineBytes) {
            fail(error, u"a line longer than %1 bytes"_s.arg(maxLineBytes), true);
            return std::nullopt;
        }
        // Stateless: a sequence cut off at the end of a line is an error too.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString line = QString(decoder.decode(bytes)).trimmed();
        if (decoder.hasError()) {
            fail(error, u"the file is not UTF-8 text"_s);
            return std::nullopt;
        }
        if (line.isEmpty())
            continue;
        if (line.startsWith(u"#EXTINF"_s)) {
            const QString rest = line.mid(8);
            const qsizetype comma = rest.indexOf(u',');
            if (comma < 0) {
                fail(error, u"an #EXTINF line without a comma"_s);
                return std::nullopt;
            }
            if (playlist.entries.size() >= m3uMaxEntries) {
                fail(error, u"more than %1 entries"_s.arg(m3uMaxEntries), true);
                return std::nullopt;
            }
            playlist.entries.append(splitDisplay(rest.mid(comma + 1), std::exchange(knownArtist, std::nullopt)));
        } else if (line.startsWith(u"#PLAYLIST:"_s)) {
            playlist.name = line.mid(10);
            logDebug(u"m3u文件歌单名："_s + *playlist.name);
        } else if (line.startsWith(artistLine)) {
            knownArtist = line.mid(artistLine.size());
        } else if (line.startsWith(u'#')) {
            continue;
        } else {
            if (playlist.entries.isEmpty()) {
                fail(error, u"a path before the first entry"_s);
                return std::nullopt;
            }
            playlist.entries.last().path = pathOfLine(line);
        }
    }
    logDebug(u"共解析到"_s + QString::number(playlist.entries.size()) + u"首歌曲"_s);
    return playlist;
}

std::optional<M3uPlaylist> parseM3uFile(const QString& filePath, M3uReadError* error)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, file.errorString());
        return std::nullopt;
    }
    if (file.size() > m3uMaxFileBytes) {
        fail(error, u"the file is larger than %1 bytes"_s.arg(m3uMaxFileBytes), true);
        return std::nullopt;
    }
    // One byte past the bound is enough to know (a pipe tells no size).
    QByteArray text;
    while (text.size() <= m3uMaxFileBytes) {
        const QByteArray chunk = file.read(std::min<qint64>(1 << 20, m3uMaxFileBytes + 1 - text.size()));
        if (chunk.isEmpty())
            break;
        text += chunk;
    }
    if (file.error() != QFileDevice::NoError) {
        fail(error, file.errorString());
        return std::nullopt;
    }
    return parseM3u(text, error);
}
