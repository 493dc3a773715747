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

// Songs built in memory are turned into extended M3U text or files, parsed again, and compared
// with what went in. Most checks follow that round trip, so a writer and reader that disagree on
// escaping show up as a changed title, artist or path. The rest feed the parser handmade text:
// entries from other players, input past the size bounds, and malformed or badly encoded files.
// Tests that touch the disk each work in a temporary folder of their own, and no state passes
// between tests through the helpers.
LibrarySong song(const QString& title, const QStringList& artists, int seconds, std::optional<QString> path)
{
    LibrarySong s(u"subsonic"_s, u"srv"_s, u"default"_s);
    // The id repeats the title, so songs with equal titles share an id. The tests therefore match
    // songs and entries by position, not by id.
    s.id = title;
    s.title = title;
    s.artists = artists;
    s.duration = seconds;
    s.path = std::move(path);
    return s;
}

// A file that cannot be opened gives an empty array, the same as an empty file. Callers compare
// with real text or parse the result, so both cases still fail the test.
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
    // Artists are joined with "/" and set before the title with " - ". A song without a path gets
    // no line after its #EXTINF, and the text ends without a line break.
    EXPECT_EQ(m3uText(u"Road trip"_s, songs),
        QByteArray("#EXTM3U\n#PLAYLIST:Road trip\n#EXTINF:215,Artist A/Artist B - First song\n"
                   "/music/Artist A/First song.flac\n#EXTINF:187,Artist C - Second song"));
}

TEST(PlaylistFiles, ReadBackEveryTitleArtistAndPathOfTheirOwnExport)
{
    initLogging(false);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each song strains the split differently: a hyphen without blanks, a comma after the one that
    // ends the duration, the separator inside a title, and non-ASCII text. "X-Y/Z - Song - Live"
    // must split at its first " - ", giving the artist "X-Y/Z" and the title "Song - Live".
    const QList<LibrarySong> songs {
        song(u"Anti-Hero"_s, { u"Taylor Swift"_s }, 200, u"/m/Anti-Hero.flac"_s),
        song(u"Hello, Goodbye"_s, { u"The Beatles"_s }, 210, u"/m/Hello, Goodbye.mp3"_s),
        song(u"Song - Live"_s, { u"X-Y"_s, u"Z"_s }, 1, std::nullopt),
        song(u"晴天"_s, { u"周杰伦"_s }, 269, u"/音乐/周杰伦/晴天.flac"_s),
    };
    const QString path = dir.filePath(u"list.m3u8"_s);
    ASSERT_TRUE(writeM3u(u"Mixed, names - all"_s, path, songs));
    // The writer's temporary file is the target's name plus ".temp", and it must be gone once the
    // write has succeeded.
    EXPECT_FALSE(QFile::exists(path + u".temp"_s));

    const std::optional<M3uPlaylist> read = parseM3uFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, u"Mixed, names - all"_s);
    // This has to stop the test on a mismatch, because the loop below indexes both lists with the
    // same i.
    ASSERT_EQ(read->entries.size(), songs.size());
    for (qsizetype i = 0; i < songs.size(); ++i) {
        EXPECT_EQ(read->entries[i].title, songs[i].title);
        // The reader gives the artists back as one joined string and does not split it into a list
        // again.
        EXPECT_EQ(read->entries[i].artist, songs[i].artists.join(u'/'));
        EXPECT_EQ(read->entries[i].path, songs[i].path);
    }

    // The same file with CRLF line ends and trailing blanks reads the same.
    QByteArray crlf = readAll(path);
    // The last line has no line break to replace, so the path of entry 3 also shows that an
    // unterminated last line is read.
    crlf.replace("\n", "  \r\n");
    const std::optional<M3uPlaylist> windows = parseM3u(crlf);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->entries.size(), songs.size());
    EXPECT_EQ(windows->entries[1].title, u"Hello, Goodbye"_s);
    EXPECT_EQ(windows->entries[3].path, u"/音乐/周杰伦/晴天.flac"_s);
}

// What a server may hold in a name, artist, title or path: every export reads
// back as the same entries, line breaks in the display texts as blanks, and
// never as more entries than songs.
TEST(PlaylistFiles, WhatIsExportedReadsBackAsTheSameEntries)
{
    // The song is what gets exported; title, artist and path are what must be read back, which
    // differs from the song where line breaks or controls became blanks.
    struct Case
    {
        const char* name;
        LibrarySong song;
        QString title;
        QString artist;
        std::optional<QString> path;
    };
    const QString p = u"/m/a.mp3"_s;
    // Splitting the display text at its first separator is not enough here: "Foo - - T" would give
    // the artist "Foo" and the title "- T" instead of "Foo -" and "T". Paths, unlike titles, must
    // return unchanged. "#01 Intro.mp3" is written with a "./" in front that the reader takes off
    // again, while "./#x.mp3" had its own and must keep it.
    const QList<Case> cases {
        { "InjectedEntryInTheTitle", song(u"Song\n#EXTINF:1,Injected - Entry"_s, { u"A"_s }, 1, p),
            u"Song #EXTINF:1,Injected - Entry"_s, u"A"_s, p },
        { "CarriageReturnAndOtherControls", song(u"a\rb\u2028c\u0001d\u0085e"_s, { u"A\tB"_s }, 1, p), u"a b c d e"_s,
            u"A B"_s, p },
        { "LineBreakInThePath", song(u"T"_s, { u"A"_s }, 1, u"/m/a\n#EXTINF:1,X - Y\n/m/b.mp3"_s), u"T"_s, u"A"_s,
            u"/m/a\n#EXTINF:1,X - Y\n/m/b.mp3"_s },
        { "RelativePathLikeAComment", song(u"T"_s, { u"A"_s }, 1, u"#01 Intro.mp3"_s), u"T"_s, u"A"_s,
            u"#01 Intro.mp3"_s },
        { "RelativePathDotSlashComment", song(u"T"_s, { u"A"_s }, 1, u"./#x.mp3"_s), u"T"_s, u"A"_s, u"./#x.mp3"_s },
        { "PlainDotSlashPath", song(u"T"_s, { u"A"_s }, 1, u"./x.mp3"_s), u"T"_s, u"A"_s, u"./x.mp3"_s },
        { "PathWithOuterBlanks", song(u"T"_s, { u"A"_s }, 1, u" /m/x.mp3 "_s), u"T"_s, u"A"_s, u" /m/x.mp3 "_s },
        { "PathThatLooksLikeAFileUrl", song(u"T"_s, { u"A"_s }, 1, u"file://x%20y"_s), u"T"_s, u"A"_s,
            u"file://x%20y"_s },
        { "ArtistWithTheSeparator", song(u"Song - Live"_s, { u"AC - DC"_s, u"B"_s }, 1, p), u"Song - Live"_s,
            u"AC - DC/B"_s, p },
        { "ArtistEndingInADash", song(u"T"_s, { u"Foo -"_s }, 1, p), u"T"_s, u"Foo -"_s, p },
        { "EmptyTitle", song(u""_s, { u"A"_s }, 1, p), u""_s, u"A"_s, p },
        { "EmptyTitleAndArtist", song(u""_s, {}, 1, p), u""_s, u""_s, p },
        { "EmptyTitleArtistWithSeparator", song(u""_s, { u"X - Y"_s }, 1, p), u""_s, u"X - Y"_s, p },
        { "TitleAloneWithTheSeparator", song(u"A - B"_s, {}, 1, std::nullopt), u"A - B"_s, u""_s, std::nullopt },
        { "CommaAndHyphens", song(u"Hello, Good-bye"_s, { u"X-Y"_s }, 1, p), u"Hello, Good-bye"_s, u"X-Y"_s, p },
    };
    QList<LibrarySong> songs;
    for (const Case& c : cases)
        songs.append(c.song);
    // All cases go into one text, so an entry that spilled over would change the count or shift
    // its neighbours. The playlist name carries an entry and a path of its own to test the header
    // line too.
    const QByteArray text = m3uText(u"Name\n#EXTINF:1,Injected - Entry\n/m/x.mp3"_s, songs);
    const std::optional<M3uPlaylist> read = parseM3u(text);
    ASSERT_TRUE(read) << text.toStdString();
    EXPECT_EQ(read->name, u"Name #EXTINF:1,Injected - Entry /m/x.mp3"_s);
    ASSERT_EQ(read->entries.size(), cases.size()) << text.toStdString();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(read->entries[i].title, cases[i].title);
        // A missing artist reads back as an empty string, not as nullopt: an optional without a
        // value would not equal the expected "".
        EXPECT_EQ(read->entries[i].artist, cases[i].artist);
        EXPECT_EQ(read->entries[i].path, cases[i].path);
    }
    // Other players see the standard lines: every line a directive, a comment or a path.
    const QList<QByteArray> lines = text.split('\n');
    EXPECT_EQ(lines.first(), "#EXTM3U");
    // The blank after the dash belongs to the separator and has to be written even with no title
    // behind it.
    EXPECT_EQ(lines.count("#EXTINF:1,A - "), 1) << "the empty title";
    EXPECT_TRUE(lines.contains("./#01 Intro.mp3"));
    // A path holding line breaks is written as a file URL: the break becomes %0A and "#" becomes
    // %23, so it stays on one line, while the slashes are left as they are.
    EXPECT_TRUE(lines.contains("file:///m/a%0A%23EXTINF%3A1%2CX%20-%20Y%0A/m/b.mp3"));
}

TEST(PlaylistFiles, FileUrlsOfOtherPlayersReadAsTheirPaths)
{
    const std::optional<M3uPlaylist> read
        = parseM3u("#EXTM3U\n#EXTINF:1,A - B\nfile:///home/u/Music/a%20b%C3%A9.mp3\n#EXTART:Other\n#EXTINF:1,C - D\n");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->entries.size(), 2);
    // %20 is a blank, and %C3%A9 is one character in UTF-8, so the escapes have to be turned into
    // bytes before the text is decoded.
    EXPECT_EQ(read->entries[0].path, u"/home/u/Music/a b\u00e9.mp3"_s);
    // An artist line that does not fit the entry is passed over.
    EXPECT_EQ(read->entries[1].artist, u"C"_s);
    EXPECT_EQ(read->entries[1].title, u"D"_s);
}

TEST(PlaylistFiles, FilesBeyondTheBoundsAreRefusedAsTooLarge)
{
    QByteArray many = "#EXTM3U";
    // The loop includes the bound itself, which makes one entry more than allowed.
    for (qsizetype i = 0; i <= m3uMaxEntries; ++i)
        many += "\n#EXTINF:1,A - B";
    // There is a single entry with a title of 102,400 bytes, so the refusal cannot come from the
    // number of entries.
    QByteArray longLine = "#EXTM3U\n#EXTINF:1,A - " + QByteArray(100 * 1024, 'x');
    // This text has no header and no entry, yet it must be reported as too large and not as
    // malformed, so its size has to be judged before its content.
    QByteArray huge(m3uMaxFileBytes + 1, '\n');
    for (const QByteArray* text : { &many, &longLine, &huge }) {
        // A fresh error for each text keeps a tooLarge set by the previous one from passing the
        // check.
        M3uReadError error;
        EXPECT_FALSE(parseM3u(*text, &error));
        EXPECT_TRUE(error.tooLarge) << error.reason.toStdString();
    }
    // Cutting at the last line break removes exactly one entry, which leaves m3uMaxEntries of
    // them: the bound itself is still accepted.
    many.truncate(many.lastIndexOf('\n'));
    const std::optional<M3uPlaylist> within = parseM3u(many);
    ASSERT_TRUE(within);
    EXPECT_EQ(within->entries.size(), m3uMaxEntries);

    // A file on disk beyond the bound is not read whole.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(u"huge.m3u"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Resizing gives the file its length, one byte over the bound, without building that much data
    // in memory.
    ASSERT_TRUE(file.resize(m3uMaxFileBytes + 1));
    file.close();
    M3uReadError error;
    EXPECT_FALSE(parseM3uFile(file.fileName(), &error));
    EXPECT_TRUE(error.tooLarge);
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
    // The old text must survive byte for byte. With no songs it is just the header and the name.
    EXPECT_EQ(readAll(path), QByteArray("#EXTM3U\n#PLAYLIST:old"));
}

// One #EXTINF line and its expected split. An artist of nullopt means the line had no separator,
// which differs from an empty artist.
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

// The last argument names each test after its case. GoogleTest accepts only letters, digits and
// underscores there and wants no duplicates, so a new case needs a unique name of that kind.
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
    // In order: a path with no #EXTINF before it, a text without the header, bytes that are never
    // UTF-8, a character cut off at the end, and one interrupted by a line break. In the last, e6
    // 99 99 would be a valid character if decoding ran on across the break.
    for (const QByteArray& text : { QByteArray("#EXTM3U\n/m/a.mp3\n#EXTINF:1,A - B"), QByteArray("#EXTINF:1\n"),
             QByteArray("#EXTM3U\n#EXTINF:1,A - \xff\xfe"), QByteArray("#EXTM3U\n#EXTINF:1,A - \xe6\x99"),
             QByteArray("#EXTM3U\n#EXTINF:1,A - \xe6\x99\n\x99") }) {
        M3uReadError error;
        EXPECT_FALSE(parseM3u(text, &error)) << text.toStdString();
        EXPECT_FALSE(error.reason.isEmpty());
        EXPECT_FALSE(error.tooLarge);
    }
    // Blank lines and unknown directives are skipped, so this is a valid playlist with no entries,
    // and its name is unset rather than empty.
    const std::optional<M3uPlaylist> empty = parseM3u("#EXTM3U\n\n#EXTVLCOPT:x\n");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->name);
    EXPECT_TRUE(empty->entries.isEmpty());
}
