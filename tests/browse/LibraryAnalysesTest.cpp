// The library analyses of an artist's songs: the duplicate groups and the
// reasons that speak for a copy, the delete command offered for a copy (run
// here in a temporary folder against hostile file names), the highlighted
// difference of the command texts, the unorganised songs and the artist page's
// biography rule.

#include "browse/LibraryAnalyses.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The row id joins the three constructor values and the id with underscores, so songs made here
// differ in rowId exactly when their ids differ. Without a path argument the song has no path at
// all, which is not the same as an empty one.
LibrarySong song(const QString& id, const QString& title, std::optional<QString> path = std::nullopt)
{
    LibrarySong s(u"subsonic"_s, u"srv"_s, u"default"_s);
    s.id = id;
    s.rowId = u"subsonic_srv_default_"_s + id;
    s.title = title;
    s.album = u"Album"_s;
    s.path = std::move(path);
    return s;
}

// Keeps the order of the list, so comparing its result checks the order of the songs as well as
// which ones they are.
QStringList idsOf(const QList<LibrarySong>& songs)
{
    QStringList ids;
    for (const LibrarySong& s : songs)
        ids.append(s.id);
    return ids;
}

} // namespace

TEST(DuplicateSongs, GroupTitlesThatDifferInNotesCaseAndSpacing)
{
    // Song 4 has no partner and must drop out. Song 5 has its note in full-width brackets, and
    // song 8 opens with a full-width bracket and closes with an ASCII one, so both kinds have to
    // count as the same.
    const QList<LibrarySong> songs { song(u"1"_s, u"Yesterday"_s), song(u"2"_s, u"Hello World"_s),
        song(u"3"_s, u"Yesterday (Live)"_s), song(u"4"_s, u"Alone"_s), song(u"5"_s, u"yesterday（Remastered 2009）"_s),
        song(u"6"_s, u"HelloWorld"_s), song(u"7"_s, u"(Intro)"_s), song(u"8"_s, u"（Outro)"_s) };
    const QList<DuplicateSongGroup> groups = groupDuplicateSongs(songs);
    // Asserted, because the lines below index up to groups[2].
    ASSERT_EQ(groups.size(), 3) << "a song of its own is never a group";
    // The group shows the title as its first song spells it, not the folded form used for
    // matching: "Yesterday" from song 1, "Hello World" from song 2.
    EXPECT_EQ(groups[0].title, u"Yesterday"_s);
    EXPECT_EQ(idsOf(groups[0].songs), (QStringList { u"1"_s, u"3"_s, u"5"_s }));
    EXPECT_EQ(groups[1].title, u"Hello World"_s);
    EXPECT_EQ(idsOf(groups[1].songs), (QStringList { u"2"_s, u"6"_s }));
    EXPECT_EQ(idsOf(groups[2].songs), (QStringList { u"7"_s, u"8"_s })) << "bare notes share the empty key";
}

// Two pairs of parallel lists: playlistCounts goes with songs as they are given, while reasons
// goes with order, the ranking expected back. Reordering the songs of a case means reordering
// their counts too.
struct CopyCase
{
    const char* name;
    QList<LibrarySong> songs;
    QList<int> playlistCounts;
    QStringList order;
    QList<QList<RateReason>> reasons; // in `order`
};

// Holds no state; it exists because TEST_P and INSTANTIATE_TEST_SUITE_P need a class carrying the
// parameter type.
class DuplicateCopies : public testing::TestWithParam<CopyCase>
{
};

TEST_P(DuplicateCopies, RateEachCopyBestFirst)
{
    const QList<DuplicateCopyInfo> rows = rateDuplicateCopies(GetParam().songs, GetParam().playlistCounts);
    QStringList order;
    for (const DuplicateCopyInfo& row : rows)
        order.append(row.itemId);
    EXPECT_EQ(order, GetParam().order);
    // Asserted before the loop, which indexes the expected reasons by row and would run past their
    // end if more rows came back.
    ASSERT_EQ(rows.size(), GetParam().reasons.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].reasons, GetParam().reasons[i]) << rows[i].itemId.toStdString();
}

namespace {

// Title and album differ by default, so a copy earns sameAlbumName only where a case makes the two
// equal, as copy B of the first case does.
LibrarySong copy(const QString& id, int bitRate, std::optional<int> year, bool starred = false,
    const QString& title = u"T"_s, const QString& album = u"Album"_s)
{
    LibrarySong s = song(id, title);
    s.bitRate = bitRate;
    s.year = year;
    s.album = album;
    // The date itself is arbitrary: that one is set is what makes the copy a favourite.
    if (starred)
        s.starred = QDateTime::fromSecsSinceEpoch(1);
    return s;
}

} // namespace

// In the first case B leads with 999 against 320 and an album named like its title, although A is
// a favourite in two playlists. In the second both values tie, so no copy is marked and the given
// order stays. In the third a year of 0 would beat 2005 if it counted as a year; B gets the mark
// instead, and A and C follow in their given order. The names become part of the test names, so
// they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Copies, DuplicateCopies,
    testing::Values(
        CopyCase { "TheBestScoreFirst",
            { copy(u"A"_s, 320, std::nullopt, true), copy(u"B"_s, 999, std::nullopt, false, u"T"_s, u"T"_s) }, { 2, 0 },
            { u"B"_s, u"A"_s },
            { { RateReason::maxBitrate, RateReason::sameAlbumName }, { RateReason::loved, RateReason::inPlaylist } } },
        CopyCase { "TiedBitratesAndYearsGiveNoMark", { copy(u"A"_s, 320, 1999), copy(u"B"_s, 320, 1999) }, { 0, 0 },
            { u"A"_s, u"B"_s }, { {}, {} } },
        CopyCase { "AYearOfZeroIsNoYear", { copy(u"A"_s, 128, 0), copy(u"B"_s, 128, 2005), copy(u"C"_s, 128, {}) },
            { 0, 0, 0 }, { u"B"_s, u"A"_s, u"C"_s }, { { RateReason::earliestReleaseDate }, {}, {} } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DuplicateSongs, ReasonTextsCountThePlaylists)
{
    EXPECT_EQ(duplicateReasonText(RateReason::inPlaylist, 2), u"Added to 2 playlists"_s);
    // The copy is filled by position, with the reasons as the eighth value, so a field added or
    // moved in DuplicateCopyInfo has to be followed here.
    EXPECT_EQ(duplicateCopyScore({ {}, {}, {}, {}, 2, {}, {}, { RateReason::loved, RateReason::inPlaylist } }), 3);
}

TEST(DuplicateSongs, NoCommandForPathsThatCouldRemoveMore)
{
    // No path, an empty one, a relative one, the root, one with a NUL inside and a Windows path
    // all give no command. The _s literal takes its length from the compiler, so the NUL stays in
    // the string instead of ending it.
    for (const std::optional<QString>& path : { std::optional<QString>(), std::optional<QString>(u""_s),
             std::optional<QString>(u"music/a.mp3"_s), std::optional<QString>(u"/"_s),
             std::optional<QString>(u"/m/a\0b.mp3"_s), std::optional<QString>(u"C:\\m\\a.mp3"_s) })
        EXPECT_FALSE(deleteCommandText(path)) << path.value_or(u"none"_s).toStdString();
    // A single quote cannot be escaped inside single quotes, so the text closes them, adds \' and
    // opens them again. The -- ends the options of rm.
    EXPECT_EQ(deleteCommandText(u"/m/it's.mp3"_s), u"rm -f -- '/m/it'\\''s.mp3'"_s);
    // With a newline in the name the quoting changes to the $'...' form and the newline becomes
    // \x0A. The command stays one line, and "rm -rf /" remains part of the file name.
    EXPECT_EQ(deleteCommandText(u"/m/a.mp3\nrm -rf /"_s), u"rm -f -- $'/m/a.mp3\\x0Arm -rf /'"_s);
}

// Names a terminal or bash would act on when the line is pasted: each line
// shows no such character and, run by bash, removes just its file.
TEST(DuplicateSongs, ControlAndBidiCharactersAreShownAsEscapes)
{
    // The $'...' quoting is bash syntax that a plain sh need not know, so this test cannot fall
    // back to /bin/sh.
    if (!QFile::exists(u"/bin/bash"_s))
        GTEST_SKIP() << "no bash";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList names;
    // Starts at 1, as a file name cannot hold a NUL. Text that escaped its quotes would run "touch
    // hit" and leave a file that the listing below does not expect.
    for (char16_t c = 1; c < 0x20; ++c)
        names.append(u"c"_s + QString::number(c) + QChar(c) + u"; touch hit"_s);
    // ESC [201~ is the sequence that ends a bracketed paste in a terminal. The others cover DEL, a
    // C1 control, quotes mixed with a backslash, and characters that reverse, isolate or break the
    // displayed text.
    names << u"paste\x1b[201~; touch hit"_s << u"del\x7f"_s << u"next\u0085line"_s << u"it's \\ \x01 $'x'"_s
          << u"rtl\u202Egnp.exe"_s << u"iso\u2066x\u2069"_s << u"sep\u2028x"_s << u"mark\u200F\u061Cx"_s;
    // The files all exist before the first command runs, so a command that matches too much has
    // something to remove.
    for (const QString& name : std::as_const(names)) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        const std::optional<QString> command = deleteCommandText(dir.filePath(names[i]));
        ASSERT_TRUE(command) << names[i].toStdString();
        for (const QChar c : *command) {
            const bool shown = c.unicode() >= 0x20 && c.unicode() != 0x7F && c.category() != QChar::Other_Control
                && c.category() != QChar::Other_Format && c.category() != QChar::Separator_Line
                && c.category() != QChar::Separator_Paragraph;
            EXPECT_TRUE(shown) << command->toStdString();
        }
        QProcess shell;
        // Run inside the folder, so that a stray relative command leaves its trace where the
        // listing finds it.
        shell.setWorkingDirectory(dir.path());
        // The command is passed as one argument, so its quoting is read once, by bash itself.
        shell.start(u"/bin/bash"_s, { u"--norc"_s, u"-c"_s, *command });
        ASSERT_TRUE(shell.waitForFinished(10000));
        EXPECT_EQ(shell.exitCode(), 0) << command->toStdString();
        QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QStringList expected = names.mid(i + 1);
        // entryList sorts by its own rules; sorting both lists the same way leaves just the names
        // to compare.
        std::sort(left.begin(), left.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected) << "after " << command->toStdString();
    }
}

TEST(DuplicateSongs, TheCommandDeletesExactlyTheOneFileWhateverItsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // None of these names holds a control character, so the commands run in plain sh. Unquoted,
    // the backticks would create a file y and the star would match its neighbours.
    const QStringList names { u"a'b"_s, u"-rf"_s, u"$(x)"_s, u"!!"_s, u"`touch y`"_s, u"a b\"c\\d"_s, u"*"_s };
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder"_s));
    for (const QString& target : names) {
        const std::optional<QString> command = deleteCommandText(dir.filePath(target));
        ASSERT_TRUE(command) << target.toStdString();
        QProcess shell;
        shell.setWorkingDirectory(dir.path());
        shell.start(u"/bin/sh"_s, { u"-c"_s, *command });
        ASSERT_TRUE(shell.waitForFinished(10000));
        EXPECT_EQ(shell.exitCode(), 0) << command->toStdString();
        QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // Files go in list order, so those after the target must remain: after "$(x)" at index 2,
        // four names and the folder. This relies on the names being distinct, since indexOf finds
        // the first match.
        QStringList expected = names.mid(names.indexOf(target) + 1);
        expected.append(u"folder"_s);
        std::sort(left.begin(), left.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected) << "after " << command->toStdString();
    }
    // The line removes no folder.
    const std::optional<QString> onFolder = deleteCommandText(dir.filePath(u"folder"_s));
    ASSERT_TRUE(onFolder);
    QProcess shell;
    shell.start(u"/bin/sh"_s, { u"-c"_s, *onFolder });
    // The exit code is left unchecked, because rm without -r reports an error for a folder; what
    // counts is that the folder is still there.
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_TRUE(QDir(dir.filePath(u"folder"_s)).exists());
}

TEST(DuplicateSongs, OnlyTheDifferenceIsHighlighted)
{
    // The shared start is "rm '/m/" and the shared end "/a.mp3'", which leaves Live and Studio
    // between them.
    const QList<CommandTextSpans> folders = commandTextSpans({ u"rm '/m/Live/a.mp3'"_s, u"rm '/m/Studio/a.mp3'"_s });
    EXPECT_EQ(folders[0].before, u"rm '/m/"_s);
    EXPECT_EQ(folders[0].highlighted, u"Live"_s);
    EXPECT_EQ(folders[1].highlighted, u"Studio"_s);
    EXPECT_EQ(folders[1].after, u"/a.mp3'"_s);

    // One text is the other with a character inserted: each still shows once.
    const QStringList texts { u"rm /a/bc"_s, u"rm /a/bbc"_s };
    // The shared start is "rm /a/b" (7 characters) and the shared end "bc" (2), together 9 in a
    // text of 8. The two must not overlap, or the b would show twice when the parts are joined.
    const QList<CommandTextSpans> inserted = commandTextSpans(texts);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(inserted[i].before + inserted[i].highlighted + inserted[i].after, texts[i]);
        EXPECT_LE(inserted[i].highlighted.size(), 1);
    }
    const QList<CommandTextSpans> alone = commandTextSpans({ u"rm x"_s });
    EXPECT_EQ(alone[0].before, u"rm x"_s);
    EXPECT_TRUE(alone[0].highlighted.isEmpty());
}

TEST(UnorganizedSongs, TheFilesAtAnotherDepthThanMost)
{
    // Ids run on across the groups from 0, so an id tells the position: 8 songs and then 3 give
    // the second group ids 8, 9 and 10. A null path string becomes a song without a path.
    auto songsAt = [](const QList<std::pair<int, QString>>& layout) {
        QList<LibrarySong> songs;
        int n = 0;
        for (const auto& [count, path] : layout) {
            for (int i = 0; i < count; ++i) {
                const QString id = QString::number(n++);
                songs.append(song(id, id, path.isNull() ? std::nullopt : std::optional<QString>(path)));
            }
        }
        return songs;
    };
    EXPECT_EQ(idsOf(findUnorganizedSongs(songsAt({ { 8, u"/m/A/Al/s.mp3"_s }, { 3, u"/m/A/s.mp3"_s } }))),
        (QStringList { u"8"_s, u"9"_s, u"10"_s }));
    // Six against six: with no single most common depth, no song is called out of place.
    EXPECT_TRUE(findUnorganizedSongs(songsAt({ { 6, u"/m/A/Al/s.mp3"_s }, { 6, u"/m/A/s.mp3"_s } })).isEmpty());
    // Five of ten is enough to be the most common depth without being a majority, and songs both
    // above and below it are reported.
    EXPECT_EQ(idsOf(findUnorganizedSongs(
                  songsAt({ { 5, u"/m/A/Al/s.mp3"_s }, { 3, u"/m/A/s.mp3"_s }, { 2, u"/m/A/Al/CD1/s.mp3"_s } }))),
        (QStringList { u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s }));
    EXPECT_TRUE(findUnorganizedSongs(songsAt({ { 8, u"/m/A/Al/s.mp3"_s }, { 1, u"/m/s.mp3"_s } })).isEmpty())
        << "nine songs are too few";
    EXPECT_EQ(idsOf(findUnorganizedSongs(songsAt({ { 9, u"/m/A/Al/s.mp3"_s }, { 1, u"/m/s.mp3"_s } }))),
        QStringList { u"9"_s });
    // Songs without a path count toward the ten, never toward a depth.
    EXPECT_EQ(idsOf(findUnorganizedSongs(songsAt({ { 8, QString() }, { 1, u"/m/A/s.mp3"_s }, { 1, u"/m/s.mp3"_s } }))),
        QStringList {})
        << "one song at each depth: both tie as the most common";
    // Backslashes separate folders just as slashes do, while the doubled slash in the next check
    // counts as one more level.
    EXPECT_EQ(folderDepth(u"\\m\\A\\s.mp3"_s), folderDepth(u"/m/A/s.mp3"_s));
    EXPECT_EQ(folderDepth(u"/m//A/s.mp3"_s), folderDepth(u"/m/A/s.mp3"_s) + 1);
}

TEST(ArtistPage, BiographiesLoseTheirLinks)
{
    // The link goes together with its text, and the space before it stays. Other tags are kept,
    // and no biography gives none back.
    EXPECT_EQ(stripHtmlTags(u"A band. <a href=\"https://x\">Read more</a>"_s), u"A band. "_s);
    EXPECT_EQ(stripHtmlTags(u"<em>kept</em>"_s), u"<em>kept</em>"_s);
    EXPECT_FALSE(stripHtmlTags(std::nullopt));
}
