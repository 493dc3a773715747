#include "library/repository/FakeLibraryClient.h"
#include "support/LibraryFileTest.h"

#include "library/LibraryFilters.h"
#include "library/LibrarySearchIndex.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/LibrarySearch.h"
#include "library/repository/SongRepository.h"
#include "support/QtPrinters.h"
#include "support/TestTask.h"

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// Texts that tell the index's case folding and the query's quoting from LIKE's
// own rules: mixed ASCII case, accented and Greek letters (which LIKE compares
// exactly), Chinese, a character outside the BMP, LIKE's wildcards and escape
// character, both quotes and words of the full-text query language.
const QStringList fragments { u"Love"_s, u"love"_s, u"LOVE"_s, u"Story"_s, u"晴天"_s, u"七里香"_s, u"告白气球"_s,
    u"周杰伦"_s, u"Café"_s, u"CAFÉ"_s, u"café"_s, u"Ünïcödé"_s, u"naïve"_s, u"Straße"_s, u"ΣΊΣΥΦΟΣ"_s, u"σίσυφος"_s,
    u"100%"_s, u"50_50"_s, u"it's"_s, u"\"quoted\""_s, u"back\\slash"_s, u"(Live)"_s, u"（Live）"_s, u"🎵"_s, u"a"_s,
    u"ab"_s, u"x_y%z"_s, u"AND"_s, u"NEAR"_s, u"*"_s, u"title:"_s, u"^"_s };
const QStringList separators { QString(), u" "_s, u"-"_s, u" / "_s };

// Waits for a call queued after those made so far, so that the first step of a
// rebuild begun before is queued ahead of the write.
QCoro::Task<void> writeAfterTheNextCall(LibraryDatabase& database, LibraryRepository& repository, LibrarySong song)
{
    auto nothing = [](SqliteDatabase&) {};
    QCoro::Task<void> waiting = database.run(std::move(nothing));
    co_await std::move(waiting);
    QCoro::Task<void> writing = repository.saveSongs({ song });
    co_await std::move(writing);
}

class SongKeywordSearch : public LibraryFileTest
{
protected:
    void SetUp() override
    {
        LibraryFileTest::SetUp();
        std::mt19937 random(39);
        const auto pick = [&random](const QStringList& list) {
            return list.at(std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(random));
        };
        const auto phrase = [&](int most) {
            QString text = pick(fragments);
            const int more = std::uniform_int_distribution<int>(0, most - 1)(random);
            for (int i = 0; i < more; ++i)
                text += pick(separators) + pick(fragments);
            return text;
        };
        QList<LibrarySong> songs;
        const QDateTime created = QDateTime::fromSecsSinceEpoch(1700000000);
        for (int n = 0; n < 700; ++n) {
            // A tenth in another library, which the scoped list must leave out.
            FakeLibraryClient& owner = n % 10 == 0 ? other : client;
            Song song = owner.song(u"s%1"_s.arg(n, 4, 10, QLatin1Char('0')), phrase(3));
            // A text every song holds, so that a keyword can match them all.
            song.album = phrase(2) + u" 专辑"_s;
            song.artists = { phrase(1), phrase(1) };
            if (n % 3 == 0)
                song.albumArtists = { phrase(1) };
            song.createTime = created.addSecs(n);
            songSortKeys(song);
            titles.append(song.title);
            songs.append(librarySongFromSong(song));
        }
        runTask(repository->saveSongs(songs));
    }

    void setIndexState(SongSearchIndexState state)
    {
        runTask(db->execute(u"UPDATE song_search_state SET state = ?"_s, { int(state) }));
    }

    SongSearchIndexState indexState()
    {
        auto read = [](SqliteDatabase& connection) { return songSearchIndexState(connection); };
        return runTask(db->run(std::move(read)));
    }

    QList<LibraryFilter> keywordFilters(const QString& keyword) const
    {
        return addLibraryScope(
            client.server().id, client.sectionId(), QList<LibraryFilter> { LibraryFilter::keyword(keyword) });
    }

    // The row ids of a keyword's list, whole and as its first two pages, with
    // the total.
    QStringList listed(const QString& keyword, int page, int size, SortType sort = SortType::idAsc)
    {
        const PagedList<LibrarySong> found = runTask(
            repository->querySongs(keywordFilters(keyword), page, size, { sort }, MusicServerType::subsonic, seed));
        QStringList ids;
        for (const LibrarySong& song : found.items)
            ids.append(song.rowId);
        ids.append(u"total %1"_s.arg(found.total.value_or(-1)));
        return ids;
    }

    // As a list screen reads its first page, without a count (from the order's
    // index where that is cheaper), then the count it awaits. A total that the
    // page learnt is the count; whether it learnt one depends on the way.
    QStringList uncounted(const QString& keyword, SortType sort)
    {
        const PagedList<LibrarySong> found = runTask(
            repository->querySongPage(keywordFilters(keyword), 1, 20, { sort }, MusicServerType::subsonic, seed));
        const int count
            = runTask(repository->countSongs(keywordFilters(keyword), { sort }, MusicServerType::subsonic, seed));
        QStringList ids;
        for (const LibrarySong& song : found.items)
            ids.append(song.rowId);
        ids.append(u"count %1"_s.arg(count));
        if (found.total && *found.total != count)
            ids.append(u"page total %1"_s.arg(*found.total));
        return ids;
    }

    QStringList searched(const QString& keyword)
    {
        QStringList ids;
        for (const LibrarySong& song : runTask(repository->searchSongRows(keyword)))
            ids.append(song.rowId);
        return ids;
    }

    struct Answers
    {
        QStringList whole;
        QStringList firstPage;
        QStringList secondPage;
        QStringList uncountedPage;
        QStringList byTitle;
        QStringList byTitleDescending;
        QStringList shuffled;
        QStringList wholeByTitle;
        QStringList search;
        bool operator==(const Answers&) const = default;
    };

    Answers answers(const QString& keyword)
    {
        return { listed(keyword, 1, 0), listed(keyword, 1, 20), listed(keyword, 2, 20),
            uncounted(keyword, SortType::addTimeDesc), uncounted(keyword, SortType::nameAsc),
            uncounted(keyword, SortType::nameDesc), uncounted(keyword, SortType::random),
            listed(keyword, 1, 0, SortType::nameAsc), searched(keyword) };
    }

    // The songs of the library whose texts hold the keyword by SQLite's own
    // LIKE, in the list's order: what both ways of answering must give.
    QStringList likeReference(const QString& keyword)
    {
        QString escaped;
        for (const QChar c : keyword.toLower()) {
            if (c == u'\\' || c == u'%' || c == u'_')
                escaped.append(u'\\');
            escaped.append(c);
        }
        const QString pattern = u'%' + escaped + u'%';
        const SqlRows rows = runTask(db->query(u"SELECT _id FROM song WHERE server_id = ? AND section_id = ? AND "
                                               "(title LIKE ?3 ESCAPE '\\' OR album LIKE ?3 ESCAPE '\\' OR "
                                               "artist LIKE ?3 ESCAPE '\\' OR album_artist LIKE ?3 ESCAPE '\\') "
                                               "ORDER BY _id"_s,
            { client.server().id, client.sectionId(), pattern }));
        QStringList ids;
        for (const SqlRow& row : rows)
            ids.append(row.text(u"_id"));
        ids.append(u"total %1"_s.arg(rows.size()));
        return ids;
    }

    FakeLibraryClient client { MusicServerType::subsonic, u"srv"_s, false };
    FakeLibraryClient other { MusicServerType::subsonic, u"other"_s, false };
    QStringList titles;
    const quint64 seed = 0x5eed;
};

TEST_F(SongKeywordSearch, TheIndexAnswersEveryKeywordAsTheScanDoes)
{
    QStringList keywords { u"a"_s, u"%"_s, u"_"_s, u"'"_s, u"\""_s, u"\\"_s, u"é"_s, u"É"_s, u"晴"_s, u"🎵"_s, u"晴天"_s,
        u"lo"_s, u"LO"_s, u"%_"_s, u"''"_s, u"love"_s, u"LOVE"_s, u"Love Story"_s, u"café"_s, u"CAFÉ"_s, u"100%"_s,
        u"0%"_s, u"50_5"_s, u"_50"_s, u"it's"_s, u"\"quoted\""_s, u"\"\""_s, u"\"q"_s, u"back\\"_s, u"\\s"_s,
        u"(live)"_s, u"（live）"_s, u"🎵🎵"_s, u"🎵a"_s, u"ünï"_s, u"ΣΊΣ"_s, u"σίσ"_s, u"straße"_s, u"x_y%z"_s, u"x%z"_s,
        u"zzzz"_s, u"周杰伦"_s, u"天七里"_s, u"AND"_s, u"and love"_s, u"NEAR"_s, u"*"_s, u"love*"_s, u"^lo"_s,
        u"title:"_s, u"{title}"_s, u"a b"_s, u"   "_s, u"-lo"_s, u"lo%ve"_s, u"l_ve"_s, u"%%%"_s, u"a%b%c"_s,
        u"\"AND\""_s, u"(\"\")"_s, u"专辑"_s, u"专"_s, u" 专辑"_s, u"辑 "_s, u"\x1f"_s, u"a\x1fb"_s };
    // And pieces of the stored titles, of every length.
    std::mt19937 random(7);
    for (int i = 0; i < 80; ++i) {
        const QString& title = titles.at(std::uniform_int_distribution<qsizetype>(0, titles.size() - 1)(random));
        const qsizetype from = std::uniform_int_distribution<qsizetype>(0, title.size() - 1)(random);
        keywords.append(title.mid(from, std::uniform_int_distribution<qsizetype>(1, 8)(random)));
    }

    runTask(refreshSongSearchIndex(*db));
    ASSERT_EQ(indexState(), SongSearchIndexState::current);
    std::vector<Answers> indexed;
    for (const QString& keyword : std::as_const(keywords))
        indexed.push_back(answers(keyword));
    setIndexState(SongSearchIndexState::stale);
    int matching = 0;
    for (qsizetype i = 0; i < keywords.size(); ++i) {
        SCOPED_TRACE(keywords.at(i).toStdString());
        const Answers scanned = answers(keywords.at(i));
        EXPECT_EQ(scanned.whole, likeReference(keywords.at(i)));
        EXPECT_EQ(indexed.at(i).whole, scanned.whole);
        EXPECT_EQ(indexed.at(i).firstPage, scanned.firstPage);
        EXPECT_EQ(indexed.at(i).secondPage, scanned.secondPage);
        EXPECT_EQ(indexed.at(i).uncountedPage, scanned.uncountedPage);
        EXPECT_EQ(indexed.at(i).byTitle, scanned.byTitle);
        EXPECT_EQ(indexed.at(i).byTitleDescending, scanned.byTitleDescending);
        EXPECT_EQ(indexed.at(i).shuffled, scanned.shuffled);
        EXPECT_EQ(indexed.at(i).wholeByTitle, scanned.wholeByTitle);
        EXPECT_EQ(indexed.at(i).search, scanned.search);
        matching += scanned.search.isEmpty() ? 0 : 1;
    }
    // Most keywords find something, so that equal answers say something.
    EXPECT_GT(matching, keywords.size() * 3 / 4);
}

// The search ranks the matches on their titles alone and reads only the first
// few whole: its order and its records are those of ranking the whole songs.
TEST_F(SongKeywordSearch, TheRankedSearchKeepsTheOrderOfRankingTheWholeSongs)
{
    runTask(refreshSongSearchIndex(*db));
    const QStringList keywords { u"a"_s, u"love"_s, u"Love"_s, u"LOVE"_s, u"Love Story"_s, u"晴天"_s, u"七里香"_s,
        u"🎵"_s, u"🎵a"_s, u"café"_s, u"CAFÉ"_s, u"%"_s, u"50_5"_s, u"it's"_s, u"(Live)"_s, u"zzzz"_s };
    int ranked = 0;
    for (const QString& keyword : keywords) {
        SCOPED_TRACE(keyword.toStdString());
        SearchResult whole;
        whole.songs = runTask(repository->searchSongRows(keyword));
        sortSearchResultsByRelevance(whole, keyword);
        const SearchResult paged = runTask(repository->searchSongsByRelevance(keyword, 7));
        QStringList expected;
        for (const LibrarySong& song : std::as_const(whole.songs))
            expected.append(song.rowId);
        QStringList got;
        for (const LibrarySong& song : paged.songs)
            got.append(song.rowId);
        ASSERT_EQ(paged.songs.size(), std::min<qsizetype>(7, whole.songs.size()));
        for (qsizetype i = 0; i < paged.songs.size(); ++i) {
            EXPECT_EQ(paged.songs.at(i).title, whole.songs.at(i).title);
            EXPECT_EQ(paged.songs.at(i).artists, whole.songs.at(i).artists);
            EXPECT_EQ(paged.songs.at(i).titleAlpha, whole.songs.at(i).titleAlpha);
            EXPECT_EQ(paged.songs.at(i).localSongInfo.has_value(), whole.songs.at(i).localSongInfo.has_value());
        }
        got.append(paged.moreSongIds);
        EXPECT_EQ(got, expected);
        // The ranking moved something: equal lists say more than the table's order.
        QStringList unranked;
        for (const LibrarySong& song : runTask(repository->searchSongRows(keyword)))
            unranked.append(song.rowId);
        ranked += unranked != expected ? 1 : 0;
    }
    EXPECT_GT(ranked, keywords.size() / 2);
}

TEST_F(SongKeywordSearch, OnlyKeywordsOfThreeCharactersOrMoreGoThroughTheIndex)
{
    runTask(refreshSongSearchIndex(*db));
    const QStringList longer { u"love"_s, u"七里香"_s, u"café"_s, u"it's"_s };
    const QStringList shorter { u"lo"_s, u"晴天"_s, u"🎵"_s, u"%"_s };
    std::vector<Answers> before;
    for (const QString& keyword : longer + shorter)
        before.push_back(answers(keyword));
    // A current index that holds nothing: what it answers shows.
    runTask(db->execute(u"INSERT INTO song_search (song_search) VALUES ('delete-all')"_s));
    for (qsizetype i = 0; i < longer.size(); ++i) {
        const QString& keyword = longer.at(i);
        SCOPED_TRACE(keyword.toStdString());
        EXPECT_FALSE(before.at(i).search.isEmpty());
        EXPECT_EQ(searched(keyword), QStringList());
        EXPECT_EQ(listed(keyword, 1, 20), QStringList { u"total 0"_s });
    }
    for (qsizetype i = 0; i < shorter.size(); ++i) {
        SCOPED_TRACE(shorter.at(i).toStdString());
        EXPECT_EQ(answers(shorter.at(i)), before.at(longer.size() + i));
        EXPECT_FALSE(before.at(longer.size() + i).search.isEmpty());
    }
}

TEST_F(SongKeywordSearch, SongWritesLeaveTheIndexToTheScanUntilTheNextRebuild)
{
    runTask(refreshSongSearchIndex(*db));
    ASSERT_EQ(indexState(), SongSearchIndexState::current);
    runTask(repository->saveSongs({ librarySongFromSong(client.song(u"new"_s, u"Moonlight Sonata"_s)) }));
    EXPECT_EQ(indexState(), SongSearchIndexState::stale);
    EXPECT_EQ(searched(u"moonlight"_s).size(), 1);

    runTask(refreshSongSearchIndex(*db));
    EXPECT_EQ(indexState(), SongSearchIndexState::current);
    runTask(db->execute(u"UPDATE song SET title = 'Moonlight' WHERE title = 'Moonlight Sonata'"_s));
    // The index found the song by its old title; the LIKE check keeps what it
    // finds true to the row.
    EXPECT_EQ(searched(u"sonata"_s), QStringList());
}

// A rebuild runs in steps; a song written between two of them may be one the
// index already holds in its old form, so the rebuild starts over.
TEST_F(SongKeywordSearch, ASongWrittenWhileTheIndexIsRebuiltIsFoundAfterwards)
{
    QList<LibrarySong> many;
    for (int n = 0; n < 6000; ++n)
        many.append(librarySongFromSong(client.song(u"m%1"_s.arg(n), u"Filler %1"_s.arg(n))));
    runTask(repository->saveSongs(many));
    LibrarySong renamed = librarySongFromSong(client.song(u"s0001"_s, u"Moonlight"_s));

    QCoro::Task<void> rebuilding = refreshSongSearchIndex(*db);
    QCoro::Task<void> writing = writeAfterTheNextCall(*db, *repository, renamed);
    runTask(std::move(writing));
    runTask(std::move(rebuilding));

    EXPECT_EQ(indexState(), SongSearchIndexState::current);
    EXPECT_EQ(searched(u"moonlight"_s), QStringList { renamed.rowId });
    EXPECT_EQ(listed(u"moonlight"_s, 1, 20), (QStringList { renamed.rowId, u"total 1"_s }));
}

// A library where common keywords are held by more songs than the trigram
// index's candidates are sorted for, so that their lists in title order are
// read from the texts kept in that order: early in it ("love" by title), late
// in it ("love" by title descending, "ed"), or with deleted songs (which the
// kept order still holds, so the lists go the other ways then).
class SongTitleWords : public LibraryFileTest
{
protected:
    void SetUp() override
    {
        LibraryFileTest::SetUp();
        QList<LibrarySong> songs;
        for (int n = 0; n < 6400; ++n) {
            // Every fifth song in another library, holding the keywords too.
            FakeLibraryClient& owner = n % 5 == 0 ? other : client;
            // Titles repeat, so that ties follow the row id.
            const QString title = n % 8 == 0 ? u"Zed %1"_s.arg(n % 13)
                : n % 8 == 1                 ? u"Abbey %1"_s.arg(n % 11)
                                             : u"Love %1"_s.arg(n % 97);
            Song song = owner.song(u"t%1"_s.arg(n), title);
            song.album = n % 3 == 0 ? u"Loved Ones"_s : u"Other"_s;
            songSortKeys(song);
            songs.append(librarySongFromSong(song));
        }
        runTask(repository->saveSongs(songs));
        runTask(refreshSongSearchIndex(*db));
    }

    bool ranked()
    {
        auto read = [this](SqliteDatabase& connection) {
            return songTitleRanks(connection, client.server().id, client.sectionId()).has_value();
        };
        return runTask(db->run(std::move(read)));
    }

    // The plain query: the LIKE scan in the list's order.
    QStringList plain(const QString& keyword, SortType sort)
    {
        const QString pattern = u'%' + keyword + u'%';
        const SqlRows found = rows(u"SELECT _id FROM song WHERE server_id = ? AND section_id = ? AND "
                                   "(title LIKE ?3 OR album LIKE ?3 OR artist LIKE ?3 OR album_artist LIKE ?3) "
                                   "ORDER BY "_s
                + (sort == SortType::nameAsc ? u"title_alpha ASC, rowid ASC"_s : u"title_alpha DESC, rowid DESC"_s),
            { client.server().id, client.sectionId(), pattern });
        QStringList ids;
        for (const SqlRow& row : found)
            ids.append(row.text(u"_id"));
        return ids;
    }

    // Changes what the lists kept, not the songs' texts.
    void changeLibrary() { runTask(db->execute(u"UPDATE song SET play_count = play_count WHERE rowid = 2"_s)); }

    void expectPlainPages(const QString& keyword, SortType sort)
    {
        const QStringList expected = plain(keyword, sort);
        ASSERT_GT(expected.size(), 400);
        const QList<LibraryFilter> filters
            = addLibraryScope(client, QList<LibraryFilter> { LibraryFilter::keyword(keyword) });
        const int size = 100;
        const int last = int(expected.size()) / size + 1;
        for (const int page : { 1, 2, last / 2, last, last + 1 }) {
            SCOPED_TRACE(page);
            const QStringList want = expected.mid((page - 1) * size, size);
            const auto idsOf = [](const PagedList<LibrarySong>& found) {
                QStringList ids;
                for (const LibrarySong& song : found.items)
                    ids.append(song.rowId);
                return ids;
            };
            // Alone, then with the count it leads to, then counted.
            changeLibrary();
            const PagedList<LibrarySong> alone
                = runTask(repository->querySongPage(filters, page, size, { sort }, client.kind));
            EXPECT_EQ(idsOf(alone), want);
            if (alone.total) {
                EXPECT_EQ(*alone.total, expected.size());
            }
            EXPECT_EQ(runTask(repository->countSongs(filters, { sort }, client.kind)), expected.size());
            EXPECT_EQ(idsOf(runTask(repository->querySongPage(filters, page, size, { sort }, client.kind))), want);
            changeLibrary();
            const PagedList<LibrarySong> counted
                = runTask(repository->querySongs(filters, page, size, { sort }, client.kind));
            EXPECT_EQ(idsOf(counted), want);
            EXPECT_EQ(counted.total, expected.size());
        }
    }

    void reopen()
    {
        repository = nullptr;
        library.reset();
        db.reset();
        db = runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt));
        ASSERT_NE(db, nullptr);
        library.emplace(services, db);
        repository = &library->repository();
    }

    FakeLibraryClient client { MusicServerType::subsonic, u"srv"_s, false };
    FakeLibraryClient other { MusicServerType::subsonic, u"other"_s, false };
};

// Ranks of a file from a build whose deletions did not drop them may predate
// a deletion: the open that adds the trigger leaves them to the next rebuild,
// and keeps those of a file without a deletion since.
TEST_F(SongTitleWords, RanksOfAFileFromBeforeTheDeletionTriggerHoldOnlyWithoutADeletion)
{
    const auto asBefore = [this] { runTask(db->execute(u"DROP TRIGGER song_title_scope_deletion"_s)); };
    asBefore();
    reopen();
    EXPECT_TRUE(ranked());
    asBefore();
    runTask(db->execute(u"DELETE FROM song WHERE server_id = 'srv' AND rowid % 9 = 0"_s));
    reopen();
    EXPECT_FALSE(ranked());
    expectPlainPages(u"love"_s, SortType::nameAsc);
    // The trigger is back: the next deletion drops the ranks the rebuild made.
    runTask(repository->saveSongs({ librarySongFromSong(client.song(u"again"_s, u"Love Song"_s)) }));
    runTask(refreshSongSearchIndex(*db));
    EXPECT_TRUE(ranked());
    runTask(db->execute(u"DELETE FROM song WHERE rowid = 3"_s));
    EXPECT_FALSE(ranked());
}

TEST_F(SongTitleWords, KeywordListsInTitleOrderHoldThePlainQuerysPages)
{
    const QList<std::pair<QString, SortType>> cases { { u"love"_s, SortType::nameAsc },
        { u"love"_s, SortType::nameDesc }, { u"LOVE"_s, SortType::nameAsc }, { u"ed"_s, SortType::nameAsc },
        { u"ed"_s, SortType::nameDesc }, { u"ov"_s, SortType::nameDesc } };
    ASSERT_TRUE(ranked());
    for (const auto& [keyword, sort] : cases) {
        SCOPED_TRACE(keyword.toStdString() + " " + enumName(sort).toStdString());
        expectPlainPages(keyword, sort);
    }
    // Deleted songs leave the kept order to the next rebuild.
    runTask(db->execute(u"DELETE FROM song WHERE server_id = 'srv' AND rowid % 7 = 0"_s));
    EXPECT_FALSE(ranked());
    for (const auto& [keyword, sort] : cases) {
        SCOPED_TRACE(keyword.toStdString() + " " + enumName(sort).toStdString() + " after deleting");
        expectPlainPages(keyword, sort);
    }
    runTask(repository->saveSongs({ librarySongFromSong(client.song(u"new"_s, u"Love Me"_s)) }));
    runTask(refreshSongSearchIndex(*db));
    EXPECT_TRUE(ranked());
    expectPlainPages(u"love"_s, SortType::nameAsc);
    // The index marked stale and current again, as a program that does not
    // keep the order rebuilds it: the order it left is not used.
    runTask(db->execute(u"UPDATE song_search_state SET state = 0"_s));
    runTask(db->execute(u"UPDATE song_search_state SET state = 1"_s));
    EXPECT_FALSE(ranked());
}

} // namespace
