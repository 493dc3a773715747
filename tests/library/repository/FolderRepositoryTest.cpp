/*
 * Checks how folders are derived from song paths and how the repository stores and browses them.
 * foldersOfPath splits one path into its levels, and FolderDerivation does the same for many songs
 * while giving each folder once. The repository tests store songs through the same derivation and
 * then browse the resulting tree with fetchFolders. A directly reached Emby server is asked for
 * its own folders instead, with the stored tree as the fallback.
 */
#include "library/repository/FakeLibraryClient.h"
#include "support/LibraryFileTest.h"

#include "app/AppServices.h"
#include "core/Log.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/FolderRepository.h"
#include "library/repository/SongRepository.h"
#include "support/TestTask.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// folderPaths and names run in parallel: entry i of both describes the same level, starting from
// the top.
struct PathCase
{
    const char* name;
    QString path;
    QStringList folderPaths; // top down
    QStringList names;
};

// GoogleTest finds this by argument lookup and prints the short name where it would otherwise dump
// the bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class FolderPaths : public testing::TestWithParam<PathCase>
{
};

TEST_P(FolderPaths, GiveEveryFolderLevelTopDown)
{
    const QList<LibraryFolder> folders = foldersOfPath(GetParam().path, u"S"_s, u"subsonic"_s, u"T"_s);
    QStringList paths;
    QStringList names;
    for (const LibraryFolder& folder : folders) {
        paths.append(folder.folderPath);
        names.append(folder.folderName);
        // A folder id is server id, section and folder path joined by underscores, so equal paths
        // on two servers stay separate folders.
        EXPECT_EQ(folder.id, u"S_T_"_s + folder.folderPath);
    }
    EXPECT_EQ(paths, GetParam().folderPaths);
    EXPECT_EQ(names, GetParam().names);
    // The levels form a chain: each folder names the one before it as its parent. The tree can be
    // walked only if these ids match exactly.
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (i == 0)
            EXPECT_FALSE(folders[i].parentId) << "a top folder has no parent";
        else
            EXPECT_EQ(folders[i].parentId, folders[i - 1].id);
    }
}

// Backslashes count as slashes, repeated or trailing separators are dropped, and the last segment
// is the file name. So "/music//A/x.flac/" gives "/", "/music" and "/music/A". A leading separator
// makes "/" a level of its own, a bare file name lies in ".", and an empty path or one of
// separators alone gives no folder.
INSTANTIATE_TEST_SUITE_P(Paths, FolderPaths,
    testing::Values(PathCase { "posix", u"/music/A/B/x.flac"_s, { u"/"_s, u"/music"_s, u"/music/A"_s, u"/music/A/B"_s },
                        { u"/"_s, u"music"_s, u"A"_s, u"B"_s } },
        PathCase { "windows", u"D:\\Music\\x.mp3"_s, { u"D:"_s, u"D:/Music"_s }, { u"D:"_s, u"Music"_s } },
        PathCase { "bareName", u"x.mp3"_s, { u"."_s }, { u"."_s } },
        PathCase { "underTheRoot", u"/x.mp3"_s, { u"/"_s }, { u"/"_s } },
        PathCase { "relative", u"Music/Live/x.ogg"_s, { u"Music"_s, u"Music/Live"_s }, { u"Music"_s, u"Live"_s } },
        PathCase { "doubledAndTrailingSeparators", u"/music//A/x.flac/"_s, { u"/"_s, u"/music"_s, u"/music/A"_s },
            { u"/"_s, u"music"_s, u"A"_s } },
        PathCase { "windowsShare", u"\\\\nas\\share\\x.mp3"_s, { u"/"_s, u"/nas"_s, u"/nas/share"_s },
            { u"/"_s, u"nas"_s, u"share"_s } },
        PathCase { "empty", QString(), {}, {} }, PathCase { "onlySeparators", u"//"_s, {}, {} }),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// Many songs at once, and list after list, give what each path gives alone:
// songs of one directory share its folders, each folder is answered once.
TEST(FolderDerivation, AgreesWithEachPathAlone)
{
    // The list mixes repeated directories, both separator styles, a second server, a relative path
    // next to the absolute one, and songs without a usable path. The directory /music/A occurs in
    // the first two batches, so folders have to be remembered from one list to the next.
    const QList<std::pair<QString, QString>> songs { { u"S"_s, u"x.mp3"_s }, { u"S"_s, u"//"_s },
        { u"S"_s, u"/x.mp3"_s }, { u"S"_s, u"/music/A/a.flac"_s }, { u"S"_s, u"/music/A/b.flac"_s },
        { u"S"_s, u"\\music\\A\\c.flac"_s }, { u"S"_s, u"/music/A/"_s }, { u"S"_s, u"/music/A/B/d.flac"_s },
        { u"U"_s, u"/music/A/a.flac"_s }, { u"S"_s, u"music/A/a.flac"_s }, { u"S"_s, QString() },
        { u"S"_s, u"y.mp3"_s }, { u"S"_s, u"/"_s } };
    // One object serves all batches. A new one for each list would give known folders again, and
    // the derived lines would no longer match the expected ones.
    FolderDerivation derivation;
    QStringList derived;
    QStringList expected;
    // Batches of five split the thirteen songs into 0 to 4, 5 to 9 and 10 to 12; the minimum keeps
    // the last batch inside the list.
    for (qsizetype first = 0; first < songs.size(); first += 5) {
        QList<LibrarySong> list;
        for (qsizetype i = first; i < std::min(first + 5, songs.size()); ++i) {
            Song song(u"subsonic"_s, songs[i].first, u"T"_s);
            song.id = QString::number(i);
            // A null string leaves the path unset, which covers a song with no path at all.
            if (!songs[i].second.isNull())
                song.path = songs[i].second;
            list.append(librarySongFromSong(song));
        }
        // Besides returning the new folders, derive writes folderId into the songs of the list,
        // which the loop below relies on.
        for (const LibraryFolder& folder : derivation.derive(list))
            derived.append(*folder.id + u" < "_s + folder.parentId.value_or(u"-"_s) + u' ' + *folder.folderNameAlpha);
        for (const LibrarySong& song : std::as_const(list)) {
            const QList<LibraryFolder> alone
                = foldersOfPath(song.path.value_or(QString()), song.serverId, song.serverType, song.sectionId);
            // A song belongs to its deepest folder, the last one of its path, or to none if the
            // path gives no folders.
            EXPECT_EQ(song.folderId, alone.isEmpty() ? std::nullopt : alone.last().id)
                << song.path.value_or(QString()).toStdString();
            for (const LibraryFolder& folder : alone) {
                const QString line
                    = *folder.id + u" < "_s + folder.parentId.value_or(u"-"_s) + u' ' + *folder.folderNameAlpha;
                // Keeps the first occurrence only, in order, so the final comparison checks the
                // order of the derived folders as well as their content.
                if (!expected.contains(line))
                    expected.append(line);
            }
        }
    }
    EXPECT_EQ(derived, expected);
}

// Digit runs are padded to ten places so that text order equals number order: "CD 2" sorts before
// "CD 10", while unpadded text would put "CD 10" first. Chinese characters are replaced by their
// initials, so 晴天 becomes QT.
TEST(FolderNameAlpha, PadsDigitRunsAndTakesUpperCaseInitials)
{
    EXPECT_EQ(folderNameAlpha(u"CD 2"_s), u"CD 0000000002"_s);
    EXPECT_LT(folderNameAlpha(u"CD 2"_s), folderNameAlpha(u"CD 10"_s));
    EXPECT_EQ(folderNameAlpha(u"晴天 Live"_s), u"QT LIVE"_s);
}

class FolderRepository : public LibraryFileTest
{
protected:
    // The item id is the title in lower case, so titles must differ within one client. Saving goes
    // through saveSongsWithFolders, because browsing needs the folder rows as well as the songs.
    void storeSongs(FakeLibraryClient& client, const QList<std::pair<QString, QString>>& titlesAndPaths)
    {
        QList<LibrarySong> songs;
        for (const auto& [title, path] : titlesAndPaths)
            songs.append(librarySongFromSong(client.song(title.toLower(), title, path)));
        runTask(repository->saveSongsWithFolders(songs));
    }

    // Page items are either folders or songs; the prefix lets one list of strings check kind, name
    // and order together.
    static QStringList namesOf(const PagedList<FolderPageItem>& page)
    {
        QStringList names;
        for (const FolderPageItem& item : page.items) {
            if (const auto* folder = std::get_if<LibraryFolder>(&item))
                names.append(u"folder:"_s + folder->folderName);
            else
                names.append(u"song:"_s + std::get<LibrarySong>(item).title);
        }
        return names;
    }
};

// The first save of a folder writes one row and the second writes none. The renamed row then has
// to survive the saving of songs from the same directory.
TEST_F(FolderRepository, SavingFoldersWritesEachFolderOnceAndNeverChangesAnExistingOne)
{
    FakeLibraryClient client;
    // The last folder of the path is the deepest one, here /music.
    LibraryFolder renamed = foldersOfPath(u"/music/x.mp3"_s, u"srv"_s, u"subsonic"_s, u"default"_s).last();
    renamed.folderName = u"kept name"_s;
    EXPECT_EQ(runTask(repository->saveFolderRow(renamed)), 1);
    EXPECT_EQ(runTask(repository->saveFolderRow(renamed)), 0);

    QList<LibrarySong> songs { librarySongFromSong(client.song(u"a"_s, {}, u"/music/a.mp3"_s)),
        librarySongFromSong(client.song(u"b"_s, {}, u"/music/b.mp3"_s)), librarySongFromSong(client.song(u"c"_s)) };
    // The folder ids are read from the returned songs, so a caller has to go on with that list.
    songs = runTask(repository->saveFoldersOfSongs(songs));

    EXPECT_EQ(songs[0].folderId, u"srv_default_/music"_s);
    EXPECT_EQ(songs[1].folderId, u"srv_default_/music"_s);
    EXPECT_FALSE(songs[2].folderId) << "a song without a path gets no folder";
    // Sorted by id, "srv_default_/" comes before "srv_default_/music", so the second row is the
    // renamed folder.
    const SqlRows rows = runTask(db->query(u"SELECT _id, folder_name FROM folder ORDER BY _id"_s));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].text(u"folder_name"), u"kept name"_s);
    EXPECT_TRUE(runTask(db->query(u"SELECT 1 FROM song"_s)).isEmpty()) << "folders only; songs are the caller's";
}

// The root holds only music, so the descent goes on to /music, where A and B give a real choice,
// and their names are the top level.
TEST_F(FolderRepository, TheTopLevelDescendsThroughFoldersHoldingOneFolder)
{
    FakeLibraryClient client(MusicServerType::subsonic);
    storeSongs(client,
        { { u"Alpha"_s, u"/music/A/a.mp3"_s }, { u"Beta"_s, u"/music/B/b.mp3"_s },
            { u"Bravo"_s, u"/music/B/c.mp3"_s } });
    // Throws if the server is asked for folders, so the result can come only from the stored tree.
    client.onListFolders
        = [](int, const QString&, int) -> PagedList<FolderEntry> { throw FakeLibraryClient::serverDown(); };

    const PagedList<FolderPageItem> top = runTask(repository->fetchFolders(client, std::nullopt, 3, 10));
    EXPECT_EQ(namesOf(top), (QStringList { u"folder:A"_s, u"folder:B"_s }));
    // An answer from the tree is not cut into pages: page 3 still holds both folders. The page and
    // size are passed back as requested, and the total stays 0.
    EXPECT_EQ(top.total, 0);
    EXPECT_EQ(top.page, 3);
    EXPECT_EQ(top.pageSize, 10);
    EXPECT_EQ(client.calls, 0) << "a Subsonic server is browsed through the derived tree";

    const QList<LibraryFilter> inB { LibraryFilter::of(FilterType::folder, u"srv_default_/music/B"_s) };
    EXPECT_EQ(namesOf(runTask(repository->fetchFolders(client, inB, 1, 10))),
        (QStringList { u"song:Beta"_s, u"song:Bravo"_s }));

    // The keyword is applied after the descent: the top still descends to /music.
    const QList<LibraryFilter> keyword { LibraryFilter::keyword(u"A"_s) };
    EXPECT_EQ(namesOf(runTask(repository->fetchFolders(client, keyword, 1, 10))), (QStringList { u"folder:A"_s }));
    const QList<LibraryFilter> keywordInB { inB.first(), LibraryFilter::keyword(u"Bet"_s) };
    EXPECT_EQ(namesOf(runTask(repository->fetchFolders(client, keywordInB, 1, 10))), (QStringList { u"song:Beta"_s }));

    // An unknown folder id gives an empty page and does not fall back to the top level.
    const QList<LibraryFilter> missing { LibraryFilter::of(FilterType::folder, u"srv_default_/nowhere"_s) };
    EXPECT_TRUE(runTask(repository->fetchFolders(client, missing, 1, 10)).items.isEmpty());
}

// Both libraries have a root folder "/". The descent for srv must start at its own root and see
// only /mine, whose one song is the answer, although aaa sorts first.
TEST_F(FolderRepository, TheTopLevelBelongsToTheClientsLibrary)
{
    FakeLibraryClient other(MusicServerType::subsonic, u"aaa"_s);
    storeSongs(other, { { u"Foreign"_s, u"/elsewhere/f.mp3"_s } });
    FakeLibraryClient client(MusicServerType::subsonic, u"srv"_s);
    storeSongs(client, { { u"Own"_s, u"/mine/o.mp3"_s } });
    EXPECT_EQ(namesOf(runTask(repository->fetchFolders(client, std::nullopt, 1, 10))), (QStringList { u"song:Own"_s }));
    EXPECT_EQ(runTask(repository->queryChildFolders(std::nullopt)).size(), 2) << "top folders of every library";
}

// The last column is the parent id, so x and y are each other's parent. From x the descent moves
// to its only child y, whose only child is x again, already visited, so it ends at y. Without that
// stop it would never finish.
TEST_F(FolderRepository, ADamagedTreeWithACycleEnds)
{
    FakeLibraryClient client;
    runTask(db->execute(u"INSERT INTO folder VALUES ('x', 'srv', 'subsonic', 'default', 'x', 'X', '/x', 'y'), "
                        "('y', 'srv', 'subsonic', 'default', 'y', 'Y', '/y', 'x')"_s));
    const QList<LibraryFilter> inX { LibraryFilter::of(FilterType::folder, u"x"_s) };
    const std::optional<LibraryFolderNode> node = runTask(repository->loadFolderNode(client, inX));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->folder.id, u"y"_s);
}

// Page, parent id and size reach the server unchanged, as "2 p9 50", and its total of 7 comes back
// with the page.
TEST_F(FolderRepository, ADirectEmbyServerAnswersWithItsOwnFolders)
{
    FakeLibraryClient client(MusicServerType::emby);
    client.onListFolders = [&](int page, const QString& parent, int size) {
        PagedList<FolderEntry> answer { {}, 7, page, size };
        ServerFolder folder(u"emby"_s, u"srv"_s, u"default"_s);
        folder.id = u"f1"_s;
        folder.title = u"Disc 2"_s;
        folder.path = u"Disc 2"_s;
        answer.items.append(FolderEntry { folder });
        answer.items.append(FolderEntry { client.song(u"s1"_s, u"Track"_s, u"/srv/Disc 1/t.flac"_s) });
        EXPECT_EQ(parent, u"p9"_s);
        return answer;
    };

    const QList<LibraryFilter> inP9 { LibraryFilter::of(FilterType::folder, u"p9"_s) };
    const PagedList<FolderPageItem> page = runTask(repository->fetchFolders(client, inP9, 2, 50));

    EXPECT_EQ(client.folderRequests, (QStringList { u"2 p9 50"_s }));
    EXPECT_EQ(namesOf(page), (QStringList { u"folder:Disc 2"_s, u"song:Track"_s }));
    EXPECT_EQ(page.total, 7);
    EXPECT_EQ(page.page, 2);
    const auto& folder = std::get<LibraryFolder>(page.items[0]);
    EXPECT_EQ(folder.id, u"f1"_s);
    EXPECT_EQ(folder.folderNameAlpha, u"disc 2"_s) << "server folders keep their digits, in lower case";
    // The song's folder id is derived from its own path, not taken from the parent p9, and the
    // song is stored with that id.
    EXPECT_EQ(std::get<LibrarySong>(page.items[1]).folderId, u"srv_default_/srv/Disc 1"_s);
    EXPECT_EQ(
        runTask(db->query(u"SELECT folder_id FROM song"_s)).first().text(u"folder_id"), u"srv_default_/srv/Disc 1"_s);
    EXPECT_TRUE(runTask(db->query(u"SELECT 1 FROM folder WHERE _id = 'f1'"_s)).isEmpty())
        << "server folders are not stored";
}

// A failed request is logged and the stored tree answers in its place. With direct mode off the
// server is not asked at all.
TEST_F(FolderRepository, AFailingOrNonDirectEmbyServerIsAnsweredFromTheTree)
{
    FakeLibraryClient client(MusicServerType::emby);
    storeSongs(client, { { u"Stored"_s, u"/m/s.mp3"_s } });
    client.onListFolders
        = [](int, const QString&, int) -> PagedList<FolderEntry> { throw FakeLibraryClient::serverDown(u"gateway"_s); };
    EXPECT_EQ(
        namesOf(runTask(repository->fetchFolders(client, std::nullopt, 1, 20))), (QStringList { u"song:Stored"_s }));
    EXPECT_TRUE(logText().contains(u"foldersExt error: gateway"_s));

    client.server().directMode = false;
    // The failed request above has already been counted, so the check compares with this value and
    // not with zero.
    const int before = client.calls;
    EXPECT_EQ(
        namesOf(runTask(repository->fetchFolders(client, std::nullopt, 1, 20))), (QStringList { u"song:Stored"_s }));
    EXPECT_EQ(client.calls, before);
}

TEST_F(FolderRepository, FolderSongsComeByTitleWithTheirLocalData)
{
    FakeLibraryClient client;
    storeSongs(
        client, { { u"Zulu"_s, u"/m/z.mp3"_s }, { u"Track 10"_s, u"/m/t10.mp3"_s }, { u"Track 2"_s, u"/m/t2.mp3"_s } });
    // The key of local_song joins server type, server id, section and item id; zulu is the id that
    // storeSongs makes from the title Zulu.
    runTask(db->execute(u"INSERT INTO local_song (_id, lyric_offset) VALUES ('subsonic_srv_default_zulu', 300)"_s));
    const QList<LibrarySong> songs = runTask(repository->queryFolderSongs(u"srv_default_/m"_s));
    QStringList titles;
    for (const LibrarySong& song : songs)
        titles.append(song.title);
    // Titles sort by the value of their numbers, so Track 2 comes before Track 10, although plain
    // text order would reverse them.
    EXPECT_EQ(titles, (QStringList { u"Track 2"_s, u"Track 10"_s, u"Zulu"_s }));
    ASSERT_TRUE(songs.last().localSongInfo);
    EXPECT_EQ(songs.last().localSongInfo->lyricOffset, 300);
    EXPECT_TRUE(runTask(repository->findFolderRow(u"srv_default_/m"_s)));
    EXPECT_FALSE(runTask(repository->findFolderRow(u"srv_default_/none"_s)));
}

} // namespace
