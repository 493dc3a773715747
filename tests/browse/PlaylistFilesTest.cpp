// The playlist files: what the writer writes, that the reader gives back the
// titles, artists and paths of its own files (commas, hyphens, CRLF and
// non-ASCII names included), and the files it refuses.

#include "browse/M3uFiles.h"
#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

LibrarySong song(const QString& title, const QStringList& artists, int seconds, std::optional<QString> path)
{
    LibrarySong s(u"subsonic"_s, u"srv"_s, u"default"_s);
    s.id = title;
    s.title = title;
    s.artists = artists;
    s.duration = seconds;
    s.path = std::move(path);
    return s;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(PlaylistFiles, TheWriterWritesTheExtendedFormat)
{
    const QList<LibrarySong> songs { song(u"First song"_s, { u"Artist A"_s, u"Artist B"_s }, 215,
                                         u"/music/Artist A/First song.flac"_s),
        song(u"Second song"_s, { u"Artist C"_s }, 187, std::nullopt) };
    EXPECT_EQ(m3uText(u"Road trip"_s, songs),
        QByteArray("#EXTM3U\n#PLAYLIST:Road trip\n#EXTINF:215,Artist A/Artist B - First song\n"
                   "/music/Artist A/First song.flac\n#EXTINF:187,Artist C - Second song"));
}

TEST(PlaylistFiles, ReadBackEveryTitleArtistAndPathOfTheirOwnExport)
{
    initLogging(false);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<LibrarySong> songs {
        song(u"Anti-Hero"_s, { u"Taylor Swift"_s }, 200, u"/m/Anti-Hero.flac"_s),
        song(u"Hello, Goodbye"_s, { u"The Beatles"_s }, 210, u"/m/Hello, Goodbye.mp3"_s),
        song(u"Song - Live"_s, { u"X-Y"_s, u"Z"_s }, 1, std::nullopt),
        song(u"晴天"_s, { u"周杰伦"_s }, 269, u"/音乐/周杰伦/晴天.flac"_s),
    };
    const QString path = dir.filePath(u"list.m3u8"_s);
    ASSERT_TRUE(writeM3u(u"Mixed, names - all"_s, path, songs));
    EXPECT_FALSE(QFile::exists(path + u".temp"_s));

    const std::optional<M3uPlaylist> read = parseM3uFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, u"Mixed, names - all"_s);
    ASSERT_EQ(read->entries.size(), songs.size());
    for (qsizetype i = 0; i < songs.size(); ++i) {
        EXPECT_EQ(read->entries[i].title, songs[i].title);
        EXPECT_EQ(read->entries[i].artist, songs[i].artists.join(u'/'));
        EXPECT_EQ(read->entries[i].path, songs[i].path);
    }

    // The same file with CRLF line ends and trailing blanks reads the same.
    QByteArray crlf = readAll(path);
    crlf.replace("\n", "  \r\n");
    const std::optional<M3uPlaylist> windows = parseM3u(crlf);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->entries.size(), songs.size());
    EXPECT_EQ(windows->entries[1].title, u"Hello, Goodbye"_s);
    EXPECT_EQ(windows->entries[3].path, u"/音乐/周杰伦/晴天.flac"_s);
}

TEST(PlaylistFiles, AWriteThatFailsLeavesTheOldFileAndNoTemporary)
{
    initLogging(false);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"keep.m3u"_s);
    ASSERT_TRUE(writeM3u(u"old"_s, path, {}));
    // A folder where the temporary file must go makes the write fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"keep.m3u.temp"_s));
    EXPECT_FALSE(writeM3u(u"new"_s, path, { song(u"x"_s, {}, 1, std::nullopt) }));
    EXPECT_EQ(readAll(path), QByteArray("#EXTM3U\n#PLAYLIST:old"));
}

struct EntryCase
{
    const char* name;
    QByteArray line;
    QString title;
    std::optional<QString> artist;
};

class PlaylistFileEntries : public testing::TestWithParam<EntryCase>
{
};

TEST_P(PlaylistFileEntries, SplitTheDisplayText)
{
    const std::optional<M3uPlaylist> read = parseM3u("#EXTM3U\n" + GetParam().line);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->entries.size(), 1);
    EXPECT_EQ(read->entries[0].title, GetParam().title);
    EXPECT_EQ(read->entries[0].artist, GetParam().artist);
}

INSTANTIATE_TEST_SUITE_P(Lines, PlaylistFileEntries,
    testing::Values(EntryCase { "NoDash", "#EXTINF:200,Song", u"Song"_s, std::nullopt },
        EntryCase { "BlankKeptWithoutDash", "#EXTINF:200, Song", u" Song"_s, std::nullopt },
        EntryCase { "TitleWithTheSeparator", "#EXTINF:1,A - B - C", u"B - C"_s, u"A"_s },
        EntryCase { "HyphenatedArtist", "#EXTINF:1,X-Y - Title", u"Title"_s, u"X-Y"_s },
        EntryCase { "CommaInTheTitle", "#EXTINF:1,A - Hello, Goodbye", u"Hello, Goodbye"_s, u"A"_s },
        EntryCase { "HyphenInTheTitle", "#EXTINF:1,A - Anti-Hero", u"Anti-Hero"_s, u"A"_s }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlaylistFiles, UnreadableFilesAreRefused)
{
    for (const QByteArray& text : { QByteArray("#EXTM3U\n/m/a.mp3\n#EXTINF:1,A - B"), QByteArray("#EXTINF:1\n"),
             QByteArray("#EXTM3U\n#EXTINF:1,A - \xff\xfe") }) {
        QString reason;
        EXPECT_FALSE(parseM3u(text, &reason)) << text.toStdString();
        EXPECT_FALSE(reason.isEmpty());
    }
    const std::optional<M3uPlaylist> empty = parseM3u("#EXTM3U\n\n#EXTVLCOPT:x\n");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->name);
    EXPECT_TRUE(empty->entries.isEmpty());
}
