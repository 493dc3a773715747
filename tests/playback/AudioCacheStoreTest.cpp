/*
 * Tests the song cache on real files in a temporary folder: how songs are named and found, what
 * eviction, trimming and clearing delete, and how stored paths are repaired. A fixture builds the
 * paths and a store. A test then writes files with chosen sizes and ages, runs one store operation
 * to its end, and compares what is left on disk. Settings and network state live in the fixture
 * and can be changed after the store is made, as the next call reads them afresh. Files that
 * preparation itself should count, evict or repair must be written before it runs. A derived
 * fixture adds a database file for the tests that need song rows.
 */
#include "playback/AudioCacheStore.h"

#include "PlaybackTestSupport.h"
#include "app/AppServices.h"
#include "app/AppStartupSteps.h"
#include "app/ProgramPreferences.h"
#include "core/EventBus.h"
#include "core/Log.h"
#include "library/LibrarySchema.h"
#include "library/db/LibraryDatabase.h"
#include "library/repository/FakeLibraryClient.h"
#include "library/repository/LibraryRepository.h"
#include "playback/CacheFiles.h"
#include "playback/PlaybackLibrary.h"

#include "support/FakeConnectivity.h"
#include "support/TestEnvironment.h"
#include "support/TestSettings.h"
#include "support/TestTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sys/stat.h>
#include <unistd.h>

using namespace playbacktest;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

namespace {

// The 64-bit type matters: 2560 * MiB is 2684354560, more than a 32-bit int can hold.
constexpr qint64 MiB = 1024 * 1024;

// A cache store over a fresh cache root and application-support folder.
// Records what the storage page shows in order: the loading text, "hidden",
// the songs' bytes of each redraw.
class ShownPage final : public StoragePage
{
public:
    QStringList shown;
    // Empty until the first redraw, then the figure of the latest one; `shown` keeps the whole
    // sequence.
    std::optional<qint64> songBytes;

    void showLoading(const QString& text) override { shown.append(text); }
    void hideLoading() override { shown.append(QStringLiteral("hidden")); }
    void refresh(const StorageUsage& usage) override
    {
        songBytes = usage.songBytes;
        shown.append(QString::number(usage.songBytes));
    }
};

// Fixture whose store, settings and paths all hang off one temporary folder. A store made in a
// test body is destroyed before the fixture's members, so the settings it points to outlive it.
class CacheFolders : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test goes on with
        // paths under an invalid folder.
        ASSERT_TRUE(dir.isValid());
        initLogging(false);
        roots = AppPaths::underRoots(dir.filePath(u"cache"_s), dir.filePath(u"support"_s));
    }

    // Makes a store without touching the disk step that follows in preparedStore(). It holds a
    // pointer to the fixture's settings, which is why a test may change `transform` afterwards.
    // The library stays owned by the caller; null gives a store that works on cache files alone.
    std::unique_ptr<AudioCacheStore> makeStore(PlaybackLibrary* library = nullptr)
    {
        AudioCacheContext context { .settings = &prefs.settings, .connectivity = network };
        context.library = library;
        return std::make_unique<AudioCacheStore>(std::move(context));
    }

    // Runs preparation to its end before returning. That step also counts the cache, evicts above
    // the limit and repairs stored paths, so a test that wants to see those effects writes its
    // files first.
    std::unique_ptr<AudioCacheStore> preparedStore(PlaybackLibrary* library = nullptr)
    {
        auto store = makeStore(library);
        runTask(store->prepareFolders(roots));
        return store;
    }

    // A file of `bytes` (sparse) last written `minutesAgo` minutes ago.
    static void writeFile(const QString& path, qint64 bytes, int minutesAgo = 0)
    {
        // Creates the parent folders, so callers can name a path in a folder that does not exist
        // yet. The ASSERTs below leave this helper, not the calling test.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(bytes));
        // The age is set last because changing the size would renew the modification time. The
        // file is reopened as ReadWrite, since WriteOnly alone would truncate it to zero bytes
        // again. With minutesAgo = 90 the time is moved back by 5400 seconds.
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(
            QDateTime::currentDateTime().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime));
    }

    // Shows a folder as listCacheFiles() sees it, so symbolic links are missing from the result
    // and need a check of their own. The sort is by text, which puts "song10.mp3" before
    // "song6.mp3" in the expected lists.
    static QStringList namesIn(const QString& folder)
    {
        QStringList names;
        for (const CacheFileEntry& file : listCacheFiles(folder, true))
            names.append(QDir(folder).relativeFilePath(file.path));
        names.sort();
        return names;
    }

    QTemporaryDir dir;
    AppPaths roots;
    TestSettings prefs;
    // Shorthand into `prefs`, not a copy: writing here changes what the store reads. It must stay
    // declared after `prefs`, as `mobile` must after `network`.
    TransformSettings& transform = prefs.settings.transformSettings;
    FakeConnectivity network;
    bool& mobile = network.mobile;
};

// Checks the folders after preparation and the permissions of the cache root, then that the
// platform's own path is the per-user cache location.
TEST_F(CacheFolders, PreparedUnderThePrivateCacheRoot)
{
    auto store = preparedStore();
    const AppPaths& paths = store->paths();
    EXPECT_TRUE(paths.cacheEnabled);
    EXPECT_TRUE(QFileInfo(paths.songsCacheFolder).isDir());
    EXPECT_TRUE(QFileInfo(paths.musicFolder).isDir());
    EXPECT_TRUE(QFileInfo(paths.backgroundsFolder).isDir());
    struct stat status
    {
    };
    // Asks the system directly to get the exact mode. The mask 0777 drops the file type bits,
    // leaving 0700: the owner may read, write and enter, and nobody else may.
    ASSERT_EQ(::stat(QFile::encodeName(paths.temporaryFolder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(paths.songsCacheFolder, roots.temporaryFolder + u"/tl_caches/songs"_s);

    // Only the path strings are compared here; the test prepares nothing under the real user's
    // cache.
    const AppPaths platform = AppPaths::platform();
    EXPECT_EQ(
        platform.temporaryFolder, QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
    EXPECT_NE(platform.temporaryFolder, QDir::cleanPath(QDir::tempPath())) << "never the shared temporary folder";
}

// Plants a bad root before preparation and expects the store to switch the cache off instead of
// using it. With the cache off, a lookup gives an empty path, and scanning and clearing must leave
// the outside folder alone.
TEST_F(CacheFolders, RefusesALinkedOrForeignCacheRoot)
{
    const QString outside = dir.filePath(u"outside"_s);
    // The outside tree repeats the layout tl_caches/songs, so a store that went through either
    // planted link would find keep.mp3 at the place where it expects its own songs.
    ASSERT_TRUE(QDir().mkpath(outside + u"/tl_caches/songs"_s));
    writeFile(outside + u"/tl_caches/songs/keep.mp3"_s, 3 * MiB, 90);
    transform.downloadLimit = 0;

    struct Case
    {
        const char* name;
        // Puts the obstacle in place under the given paths. It runs before the store is prepared,
        // since preparation is the step that has to notice it.
        std::function<void(const AppPaths&)> plant;
    };
    const Case cases[] = {
        { "linked root", [&](const AppPaths& p) { QFile::link(outside, p.temporaryFolder); } },
        { "linked tl_caches",
            [&](const AppPaths& p) {
                QDir().mkpath(p.temporaryFolder);
                QFile::link(outside + u"/tl_caches"_s, p.temporaryFolder + u"/tl_caches"_s);
            } },
        { "foreign root",
            [&](const AppPaths& p) {
                QDir().mkpath(p.temporaryFolder);
                ASSERT_EQ(::chown(QFile::encodeName(p.temporaryFolder).constData(), 65534, 65534), 0);
            } },
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Giving a folder to another owner needs root rights, so an ordinary run leaves this case
        // out.
        if (std::string(c.name) == "foreign root" && ::geteuid() != 0)
            continue;
        // A new root for each case that runs, cache0 then cache1 and so on: a link cannot be
        // created where an earlier case has left something.
        roots = AppPaths::underRoots(dir.filePath(u"cache"_s + QString::number(index++)), dir.filePath(u"support"_s));
        c.plant(roots);
        auto store = preparedStore();
        EXPECT_FALSE(store->paths().cacheEnabled);
        EXPECT_EQ(store->cachedAudioPath(entry(u"keep"_s)), QString()) << "playback streams instead";
        // Both calls would delete files in a working cache. Here they have to finish without an
        // error and without effect.
        runTask(store->scanAudioCache());
        runTask(store->clearCacheFolder(u"songs"_s));
        EXPECT_TRUE(QFile::exists(outside + u"/tl_caches/songs/keep.mp3"_s));
    }
}

// Eviction has two thresholds: the limit decides whether it starts, two thirds of the limit
// decides where it stops. The gap leaves room for new songs before the next eviction is due.
TEST_F(CacheFolders, EvictionDeletesOldestFilesDownToTwoThirdsOfTheLimit)
{
    auto store = preparedStore();
    const QString songs = store->songsCacheFolder();
    // 12 files of 1 MiB with a limit of 9 MiB stands for "far above a lowered limit".
    for (int i = 0; i < 12; ++i)
        writeFile(songs + u"/song"_s + QString::number(i) + u".mp3"_s, MiB, 100 - i);
    // listCacheFiles reports sizes, the limit is whole GiB: check the bound directly.
    const EvictionOutcome outcome = evictOldestFiles(songs, 9 * MiB);
    // 12 MiB exceeds 9 MiB, so files go from the oldest on until at most 6 MiB remain. song0, aged
    // 100 minutes, to song5, aged 95, are deleted; song6 to song11 stay.
    EXPECT_TRUE(outcome.overLimit);
    EXPECT_EQ(outcome.freed, 6 * MiB);
    EXPECT_THAT(namesIn(songs),
        ElementsAre(u"song10.mp3"_s, u"song11.mp3"_s, u"song6.mp3"_s, u"song7.mp3"_s, u"song8.mp3"_s, u"song9.mp3"_s));

    // The 6 MiB left are above two thirds of 7 MiB but below 7 MiB itself, so nothing is deleted.
    const EvictionOutcome below = evictOldestFiles(songs, 7 * MiB);
    EXPECT_FALSE(below.overLimit);
    EXPECT_EQ(below.deleted, 0);
}

// The setting counts whole GiB, and preparation applies it. The files therefore lie in place
// before the store is made.
TEST_F(CacheFolders, LimitInGibibytesAtStart)
{
    // Sparse files: 2.5 GiB of song cache take no disk space.
    const QString songs = roots.songsCacheFolder;
    writeFile(songs + u"/old.flac"_s, 1536 * MiB, 30);
    writeFile(songs + u"/mid.flac"_s, 512 * MiB, 20);
    writeFile(songs + u"/new.flac"_s, 512 * MiB, 10);
    // 2 GiB is 2048 MiB and the stopping point about 1365 MiB. Of 2560 MiB, deleting old.flac with
    // its 1536 leaves 1024, which is low enough, so mid.flac survives.
    transform.downloadLimit = 2;
    auto store = preparedStore();
    // 2.5 GiB -> at most 2 GiB - 2/3 GiB remain: the oldest file alone frees enough.
    EXPECT_THAT(namesIn(songs), ElementsAre(u"mid.flac"_s, u"new.flac"_s));
    EXPECT_EQ(store->storageUsage().songBytes, 2560 * MiB) << "the statistics ran before the eviction";
}

// The trim counts songs, not files: everything that shares an id is kept or deleted together,
// whatever its ending.
TEST_F(CacheFolders, TrimKeepsTheFiveNewestSongsWithTheirTwins)
{
    auto store = preparedStore();
    const QString songs = store->songsCacheFolder();
    for (int i = 0; i < 7; ++i)
        writeFile(songs + u"/id"_s + QString::number(i) + u".mp3"_s, 10, 70 - 10 * i);
    // The two fresh twins would push out id2 and id3 if files were counted, for the five newest
    // files are these two, id6.mp3, id5.mp3 and id4.mp3. The twin of id5 even has another format.
    // The twin of id0 has to go with its song.
    writeFile(songs + u"/id6.mp3.caching"_s, 0, 1);
    writeFile(songs + u"/id5.flac.temp"_s, 10, 1);
    writeFile(songs + u"/id0.mp3.temp"_s, 10, 65);
    runTask(store->scanAudioCache());
    EXPECT_THAT(namesIn(songs),
        ElementsAre(u"id2.mp3"_s, u"id3.mp3"_s, u"id4.mp3"_s, u"id5.flac.temp"_s, u"id5.mp3"_s, u"id6.mp3"_s,
            u"id6.mp3.caching"_s));
}

// Places links to a file and to a folder among the songs, then runs eviction, clearing and
// trimming over them. Neither the targets nor the links themselves may disappear.
TEST_F(CacheFolders, PlantedLinksAreNeitherFollowedNorDeleted)
{
    auto store = preparedStore();
    const QString songs = store->songsCacheFolder();
    const QString outside = dir.filePath(u"precious"_s);
    // At 500 minutes the outside files are the oldest of all, so an eviction that followed the
    // links would take them first.
    writeFile(outside + u"/a.mp3"_s, MiB, 500);
    writeFile(outside + u"/b.mp3"_s, MiB, 500);
    ASSERT_TRUE(QFile::link(outside, songs + u"/linked-folder"_s));
    ASSERT_TRUE(QFile::link(outside + u"/b.mp3"_s, songs + u"/linked-file.mp3"_s));
    writeFile(songs + u"/own.mp3"_s, MiB, 1);

    EXPECT_THAT(namesIn(songs), ElementsAre(u"own.mp3"_s));
    // With a limit of 0 every listed file must go. The count of 1 shows that own.mp3 was the only
    // candidate.
    EXPECT_EQ(evictOldestFiles(songs, 0).deleted, 1);
    // Written again because the eviction has just deleted it, and clearing needs something to
    // delete.
    writeFile(songs + u"/own.mp3"_s, MiB, 1);
    runTask(store->clearCacheFolder(u"songs"_s));
    // Six songs are one more than the trim keeps, so the scan does reach its deleting step.
    for (int i = 0; i < 6; ++i)
        writeFile(songs + u"/t"_s + QString::number(i) + u".mp3"_s, 1, i);
    runTask(store->scanAudioCache());

    EXPECT_TRUE(QFile::exists(outside + u"/a.mp3"_s));
    EXPECT_TRUE(QFile::exists(outside + u"/b.mp3"_s));
    // QFileInfo is asked about the links here because namesIn() would not show them.
    EXPECT_TRUE(QFileInfo(songs + u"/linked-folder"_s).isSymLink());
    EXPECT_TRUE(QFileInfo(songs + u"/linked-file.mp3"_s).isSymLink());
    // A result that is not empty means the removal was refused. The three paths are a link as the
    // last part, a link in the middle, and a climb out of the folder with "..".
    EXPECT_EQ(removeCacheFile(songs + u"/linked-file.mp3"_s, songs).isEmpty(), false);
    EXPECT_EQ(removeCacheFile(songs + u"/linked-folder/a.mp3"_s, songs).isEmpty(), false);
    EXPECT_EQ(removeCacheFile(songs + u"/../../x"_s, songs).isEmpty(), false);
    EXPECT_TRUE(QFile::exists(outside + u"/a.mp3"_s));
    // Only the tiny songs of one byte are left to count. Following even one link would add at
    // least 1 MiB and break the bound.
    const StorageUsage usage = computeStorageUsage(store->paths());
    EXPECT_LT(usage.songBytes, MiB) << "linked files are not counted";
}

// Ids and suffixes can hold separators, dots and control characters. The name must stay a single
// part of a path directly inside the songs folder, which percent escapes achieve while ordinary
// and non-Latin letters stay readable.
TEST_F(CacheFolders, HostileNamesStayInsideTheFolder)
{
    auto store = preparedStore();
    const QString songs = store->songsCacheFolder();
    const QString nul = u"a"_s + QChar(0) + u"b"_s;
    struct Case
    {
        QString id;
        QString suffix;
        QString name;
    };
    // Dots inside the id or suffix are escaped too, so the one plain dot separates both. The id
    // ".." with suffix "mp3" becomes "%2E%2E.mp3", and a suffix "a/b" becomes "a%2Fb".
    const QList<Case> cases = {
        { u"subsonic_srv_default_42"_s, u"flac"_s, u"subsonic_srv_default_42.flac"_s },
        { u"歌曲-1"_s, u"mp3"_s, u"歌曲-1.mp3"_s },
        { u"id"_s, u"../../x"_s, u"id.%2E%2E%2F%2E%2E%2Fx"_s },
        { u"id"_s, u"a/b"_s, u"id.a%2Fb"_s },
        { u"id"_s, QString(QChar(0)), u"id.%00"_s },
        { u".."_s, u"mp3"_s, u"%2E%2E.mp3"_s },
        { u"../.."_s, nul, u"%2E%2E%2F%2E%2E.a%00b"_s },
        { u"a\\b"_s, u"\n"_s, u"a%5Cb.%0A"_s },
    };
    // With the origin quality the name takes the song's own suffix; a transcoding quality would
    // put its own format there and hide the suffixes under test.
    transform.wifiOnlineAudioQuality = AudioQuality::origin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = store->cachedAudioPath(entry(c.id, c.suffix));
        // The parent folder being exactly the songs folder proves that no separator got through
        // into the name.
        EXPECT_EQ(QFileInfo(path).path(), songs);
        EXPECT_EQ(QFileInfo(path).fileName(), c.name);
    }
    // 404 bytes would exceed the 255 that common Linux file systems allow for one name, so a long
    // id has to be shortened.
    const QString longId(400, u'x');
    const QString longPath = store->cachedAudioPath(entry(longId, u"mp3"_s));
    EXPECT_EQ(QFileInfo(longPath).path(), songs);
    EXPECT_LE(QFileInfo(longPath).fileName().toUtf8().size(), 200);
}

// Two ids must not share a file, or one song would play as the other. The test also reads the id
// back out of the name, which is possible unless the name was hashed.
TEST(CacheNames, AreOneToOneWithIdsAndGiveTheIdBack)
{
    const QString base(150, u'x');
    const QString lone = u"a"_s + QChar(0xD800) + u"b"_s;
    // Each pair would collide under some simpler rule. Replacing "/" by "_" merges the first,
    // leaving "%" unescaped merges "a%2Fb" with "a/b", and cutting at 160 bytes merges the two ids
    // made of "y".
    const QList<std::pair<QString, QString>> pairs = {
        { u"a/b"_s, u"a_b"_s },
        { u"a\\b"_s, u"a/b"_s },
        { u"a%2Fb"_s, u"a/b"_s },
        { u"a.b"_s, u"a%2Eb"_s },
        { base + u"-first-song"_s, base + u"-second-song"_s },
        { QString(160, u'y'), QString(160, u'y') + u"z"_s },
        { QString(), u"_"_s },
        { u"."_s, u"_."_s },
        { lone, u"a"_s + QChar(0xFFFD) + u"b"_s },
        { u"歌曲/1"_s, u"歌曲_1"_s },
    };
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(first.toStdString() + " / " + second.toStdString());
        const QString a = AudioCacheStore::cacheFileName(first, u"mp3"_s);
        const QString b = AudioCacheStore::cacheFileName(second, u"mp3"_s);
        EXPECT_NE(a, b);
        for (const auto& [id, name] : { std::pair { first, a }, std::pair { second, b } }) {
            EXPECT_EQ(name.count(u'.'), 1) << "the id ends at the one dot";
            EXPECT_LE(name.toUtf8().size(), 200);
            // The part before the dot is unescaped and compared with the id. A hashed name is
            // marked by "%h", which no escape can produce because "h" is not a hexadecimal digit.
            const std::optional<QString> back = unescapeCacheNamePart(cacheKeyOf(name));
            if (back)
                EXPECT_EQ(*back, id);
            else
                EXPECT_TRUE(name.startsWith(u"%h"_s)) << "only a hashed name keeps its id";
        }
    }
    EXPECT_EQ(AudioCacheStore::cacheFileName(u"subsonic_srv_lib_42"_s, u"flac"_s), u"subsonic_srv_lib_42.flac"_s);
    // The escapes are written with capital digits. Accepting "%2f" as well would let two different
    // file names stand for one id.
    EXPECT_EQ(unescapeCacheNamePart(u"a%2fb"_s), std::nullopt) << "not the escape's own spelling";
    EXPECT_EQ(unescapeCacheNamePart(u"a%2"_s), std::nullopt);
}

// Files stored under an earlier naming scheme are still used, but only if the name points to one
// id. Otherwise the lookup answers with today's name, even though no such file exists.
TEST_F(CacheFolders, AnEarlierNameIsFoundOnlyWhereNoOtherIdCouldHaveWrittenIt)
{
    auto store = preparedStore();
    const QString songs = store->songsCacheFolder();
    transform.wifiOnlineAudioQuality = AudioQuality::origin;
    const QString longId = QString(170, u'z');
    // The earlier names: "/" made "_", and long ids were cut at 160 bytes.
    writeFile(songs + u"/srv_1.2.mp3"_s, 10);
    // This is today's name of the id a_b and also what a/b was once stored as. The file is given
    // to a_b, and a/b gets its new name a%2Fb.mp3.
    writeFile(songs + u"/a_b.mp3"_s, 10);
    // The 170 letters were cut to 160, so another id with the same beginning would have had this
    // name too. The lookup ignores the file and returns the hashed name.
    writeFile(songs + u"/"_s + longId.left(160) + u".mp3"_s, 10);
    EXPECT_EQ(store->cachedAudioPath(entry(u"srv_1.2"_s)), songs + u"/srv_1.2.mp3"_s);
    EXPECT_EQ(store->cachedAudioPath(entry(u"a_b"_s)), songs + u"/a_b.mp3"_s);
    EXPECT_EQ(store->cachedAudioPath(entry(u"a/b"_s)), songs + u"/a%2Fb.mp3"_s);
    EXPECT_TRUE(QFileInfo(store->cachedAudioPath(entry(longId))).fileName().startsWith(u"%h"_s));
    // Today's name comes first once it exists.
    writeFile(songs + u"/srv_1%2E2.mp3"_s, 10);
    EXPECT_EQ(store->cachedAudioPath(entry(u"srv_1.2"_s)), songs + u"/srv_1%2E2.mp3"_s);
    // The name a%2Fb.mp3 belongs to the id a/b today, so the id a%2Fb must not claim it as its
    // earlier one.
    EXPECT_EQ(AudioCacheStore::legacyCacheFileName(u"a%2Fb"_s, u"mp3"_s), std::nullopt);
    EXPECT_EQ(AudioCacheStore::legacyCacheFileName(u"plain"_s, u"mp3"_s), std::nullopt) << "the same name as today";
}

// The song that is playing is passed along so that its cache file and the .caching file beside it
// survive; the other song loses both.
TEST_F(CacheFolders, ClearingKeepsTheStreamCacheOfTheSongThatPlays)
{
    auto store = preparedStore();
    const QString songs = store->songsCacheFolder();
    transform.wifiOnlineAudioQuality = AudioQuality::origin;
    writeFile(songs + u"/playing.mp3"_s, 4000);
    writeFile(songs + u"/playing.mp3.caching"_s, 0);
    writeFile(songs + u"/other.mp3"_s, 1000);
    writeFile(songs + u"/other.mp3.caching"_s, 0);
    ShownPage page;
    runTask(store->clearSongCache(page, entry(u"playing"_s)));
    EXPECT_EQ(namesIn(songs), (QStringList { u"playing.mp3"_s, u"playing.mp3.caching"_s }));
    // Of 5000 bytes 4000 remain, so the page is redrawn with a count made after the deletion.
    EXPECT_EQ(page.songBytes, 4000);
}

// Walks through the lookup in its order: a downloaded file that exists, then a cache file that
// exists, then the name the current quality would give.
TEST_F(CacheFolders, CachedPathPrefersDownloadsThenExistingNamesThenQuality)
{
    auto store = preparedStore();
    const QString songs = store->songsCacheFolder();
    transform.transcodeFormats = AudioFormat::mp3;

    AudioInfo flac = entry(u"f1"_s, u"flac"_s);
    transform.wifiOnlineAudioQuality = AudioQuality::high;
    // Nothing is on disk yet, so the quality decides: high means transcoding to mp3, while origin
    // keeps flac.
    EXPECT_EQ(store->cachedAudioPath(flac), songs + u"/f1.mp3"_s);
    transform.wifiOnlineAudioQuality = AudioQuality::origin;
    EXPECT_EQ(store->cachedAudioPath(flac), songs + u"/f1.flac"_s);
    writeFile(songs + u"/f1.mp3"_s, 10);
    EXPECT_EQ(store->cachedAudioPath(flac), songs + u"/f1.mp3"_s) << "an existing file is found first";
    writeFile(songs + u"/f1.flac"_s, 10);
    transform.wifiOnlineAudioQuality = AudioQuality::high;
    // With both files present the song's own format wins, although the current quality would have
    // named the mp3.
    EXPECT_EQ(store->cachedAudioPath(flac), songs + u"/f1.flac"_s);

    const QString downloaded = store->paths().musicFolder + u"/Song.flac"_s;
    flac.cachedFilePath = downloaded;
    EXPECT_EQ(store->cachedAudioPath(flac), songs + u"/f1.flac"_s) << "a stored path whose file is gone";
    writeFile(downloaded, 10);
    EXPECT_EQ(store->cachedAudioPath(flac), downloaded);
    flac.cachedFilePath = u"f1.flac"_s;
    // A bare name is looked up in the songs folder. A path that climbs out and an empty one both
    // give no result.
    EXPECT_EQ(store->resolveStoredCachePath(u"f1.flac"_s), songs + u"/f1.flac"_s);
    EXPECT_EQ(store->resolveStoredCachePath(u"../../etc/passwd"_s), std::nullopt);
    EXPECT_EQ(store->resolveStoredCachePath(QString()), std::nullopt);
}

// The store is left unprepared because choosing a quality needs no folders.
TEST_F(CacheFolders, StreamQualityByNetworkAndSuffix)
{
    auto store = makeStore();
    transform.wifiOnlineAudioQuality = AudioQuality::origin;
    transform.ngOnlineAudioQuality = AudioQuality::low;
    const AudioInfo e = entry(u"x"_s);
    // The suffix is compared without regard to case. m4a stays at origin on both networks, whereas
    // ogg is sent as high where the setting says origin; a lower setting such as low applies to
    // ogg as it stands.
    EXPECT_EQ(store->streamQualityFor(e, u"M4A"_s), AudioQuality::origin);
    EXPECT_EQ(store->streamQualityFor(e, u"OGG"_s), AudioQuality::high);
    EXPECT_EQ(store->streamQualityFor(e, u"flac"_s), AudioQuality::origin);
    // The store asks the connectivity object on each call, so switching to mobile affects the same
    // store at once.
    mobile = true;
    EXPECT_EQ(store->streamQualityFor(e, u"flac"_s), AudioQuality::low);
    EXPECT_EQ(store->streamQualityFor(e, u"ogg"_s), AudioQuality::low);
    EXPECT_EQ(store->streamQualityFor(e, u"m4a"_s), AudioQuality::origin);
}

// Checks the three sums and then what each of the two clearing actions removes. Downloads belong
// to neither and must outlive both.
TEST_F(CacheFolders, StatisticsAndClearing)
{
    auto store = preparedStore();
    const AppPaths& paths = store->paths();
    writeFile(paths.songsCacheFolder + u"/a.mp3"_s, 3000);
    writeFile(paths.songsCacheFolder + u"/b.mp3"_s, 1000);
    writeFile(paths.imageCacheFolder + u"/cover.jpg"_s, 500);
    writeFile(paths.applicationSupportFolder + u"/tolvane.db"_s, 200);
    writeFile(paths.backgroundsFolder + u"/bg.jpg"_s, 100);
    writeFile(paths.musicFolder + u"/Downloaded.flac"_s, 9999);

    const StorageUsage usage = runTask(store->cacheStatistics());
    // Songs are 3000 + 1000, images 500, and the last sum is the database's 200 plus the
    // background's 100. The 9999 bytes of the download appear in none of them.
    EXPECT_EQ(usage, (StorageUsage { 4000, 500, 300 }));
    EXPECT_EQ(AudioCacheStore::formatStorageSizes(usage), (QStringList { u"3.91 KB"_s, u"500.00 B"_s, u"300.00 B"_s }));

    ShownPage page;
    QStringList& shown = page.shown;
    runTask(store->clearSongCache(page, std::nullopt));
    // The loading text must be gone before the redraw, and the redraw must come last so that it
    // shows the emptied cache.
    EXPECT_THAT(shown, ElementsAre(u"Cleaning"_s, u"hidden"_s, u"0"_s));
    // The folder itself has to exist after clearing, since later songs are written into it.
    EXPECT_TRUE(QFileInfo(paths.songsCacheFolder).isDir());
    EXPECT_TRUE(namesIn(paths.songsCacheFolder).isEmpty());
    EXPECT_TRUE(QFile::exists(paths.imageCacheFolder + u"/cover.jpg"_s));

    runTask(store->clearImageCache(page));
    EXPECT_FALSE(QFile::exists(paths.imageCacheFolder + u"/cover.jpg"_s));
    EXPECT_TRUE(QFile::exists(paths.musicFolder + u"/Downloaded.flac"_s));
}

TEST(StorageBytes, FormatsByPowersOf1024)
{
    // Zero is printed without decimals even though two are asked for.
    EXPECT_EQ(formatStorageBytes(0, 2), u"0 B"_s);
    EXPECT_EQ(formatStorageBytes(512), u"512 B"_s);
    EXPECT_EQ(formatStorageBytes(1536, 2), u"1.50 KB"_s);
    // 1048575 / 1024 is 1023.999, so the unit is KB. The rounding to two decimals comes afterwards
    // and does not move the value up to MB.
    EXPECT_EQ(formatStorageBytes(1048575, 2), u"1024.00 KB"_s);
    // This is a third of 2 GiB rounded up to a whole byte: 715827883 / 1048576 is 682.67.
    EXPECT_EQ(formatStorageBytes(715827883, 2), u"682.67 MB"_s);
}

// The library side on a real database file.
class LocalMusic : public CacheFolders
{
protected:
    // The base class goes first because the database file is placed in its temporary folder. The
    // repository is then built on the database and the library on the repository.
    void SetUp() override
    {
        CacheFolders::SetUp();
        db = runTask(openLibraryDatabaseAt(dir.filePath(u"tolvane.db"_s), std::nullopt));
        ASSERT_TRUE(db);
        repository = std::make_unique<LibraryRepository>(db, bus);
        library = std::make_unique<DatabasePlaybackLibrary>(*repository);
    }

    // Stores a song and its local record in one call. `day` sets the creation time that the sorted
    // list depends on. Tests must use the returned rowId, not itemId, to find the row or to name a
    // cache file.
    LibrarySong storeSong(const QString& itemId, int day, std::optional<QString> cachedFile)
    {
        Song song(u"subsonic"_s, u"srv"_s, u"default"_s);
        song.id = itemId;
        song.title = u"Song "_s + itemId;
        song.type = u"music"_s;
        song.createTime = QDateTime(QDate(2024, 1, day), QTime(12, 0), QTimeZone::utc());
        LibrarySong stored = librarySongFromSong(song);
        LocalSongInfo local;
        // The local record carries the song's row id, which is how findLocalSongInfo() reaches it
        // later.
        local.id = stored.rowId;
        local.cachedFilePath = cachedFile;
        // A value the repair has no business with, there to show that it changes the path and
        // nothing else.
        local.savedLyrics = u"kept"_s;
        stored.localSongInfo = local;
        runTask(saveSong(*db, stored));
        return stored;
    }

    // Members are destroyed from the last to the first, so the library goes before the repository
    // it refers to, and that before the bus and the database.
    std::shared_ptr<LibraryDatabase> db;
    EventBus bus;
    std::unique_ptr<LibraryRepository> repository;
    std::unique_ptr<DatabasePlaybackLibrary> library;
};

// Three rows cover the cases: a path with its file, a path without one, and no path at all.
// Preparation clears the path of the second and keeps its row.
TEST_F(LocalMusic, RepairClearsPathsWhoseFileIsGone)
{
    const QString present = roots.musicFolder + u"/present.flac"_s;
    writeFile(present, 10);
    const LibrarySong kept = storeSong(u"1"_s, 1, present);
    const LibrarySong gone = storeSong(u"2"_s, 2, roots.musicFolder + u"/gone.flac"_s);
    storeSong(u"3"_s, 3, std::nullopt);

    auto store = preparedStore(library.get());
    const QList<LocalSongInfo> left = runTask(library->localSongsWithCachedFile());
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().id, kept.rowId);
    const std::optional<LocalSongInfo> repaired = runTask(library->findLocalSongInfo(gone.rowId));
    ASSERT_TRUE(repaired);
    EXPECT_FALSE(repaired->cachedFilePath);
    EXPECT_EQ(repaired->savedLyrics, u"kept"_s) << "only the path changes";
}

// Preparation can also run in two halves. makeFolders() returns with usable folders, and
// checkFolders() does the slower work of counting files and repairing rows.
TEST_F(LocalMusic, MadeFoldersServeAtOnceAndTheWalksWaitForTheCheck)
{
    const LibrarySong gone = storeSong(u"2"_s, 2, roots.musicFolder + u"/gone.flac"_s);
    auto store = makeStore(library.get());
    store->makeFolders(roots);
    const AppPaths& paths = store->paths();
    EXPECT_TRUE(paths.cacheEnabled);
    EXPECT_TRUE(QFileInfo(paths.songsCacheFolder).isDir());
    writeFile(paths.songsCacheFolder + u"/a.mp3"_s, 3000);
    // The file of 3000 bytes is already there, so an empty count proves that the folder has not
    // been walked.
    EXPECT_EQ(store->storageUsage(), StorageUsage {}) << "nothing counted yet";
    EXPECT_EQ(runTask(library->localSongsWithCachedFile()).size(), 1) << "nothing repaired yet";

    runTask(store->checkFolders());
    EXPECT_EQ(store->storageUsage().songBytes, 3000);
    const std::optional<LocalSongInfo> repaired = runTask(library->findLocalSongInfo(gone.rowId));
    ASSERT_TRUE(repaired);
    EXPECT_FALSE(repaired->cachedFilePath);
}

// Merges song rows with the files on disk. A song with both a download and a cache file appears
// once, and files without a row or rows without a file do not appear.
TEST_F(LocalMusic, ListsDownloadsAndCacheFilesOnce)
{
    auto store = preparedStore(library.get());
    const QString songs = store->songsCacheFolder();
    const QString downloadedFile = roots.musicFolder + u"/Both.flac"_s;
    writeFile(downloadedFile, 40);
    const LibrarySong both = storeSong(u"both"_s, 1, downloadedFile);
    const LibrarySong cachedOnly = storeSong(u"cached"_s, 2, std::nullopt);
    storeSong(u"missing"_s, 3, roots.musicFolder + u"/Missing.flac"_s);
    // Cache files are tied to a song by the row id in their name. The .temp and .caching files
    // that follow share that id and must not add a second entry.
    writeFile(songs + u"/"_s + both.rowId + u".mp3"_s, 30);
    writeFile(songs + u"/"_s + cachedOnly.rowId + u".ogg"_s, 20);
    writeFile(songs + u"/"_s + cachedOnly.rowId + u".ogg.temp"_s, 20);
    writeFile(songs + u"/"_s + cachedOnly.rowId + u".ogg.caching"_s, 0);
    writeFile(songs + u"/unknown.mp3"_s, 20);
    writeFile(songs + u"/x.part"_s, 20);

    FakeLibraryClient client;
    const PagedList<LibrarySong> listed
        = runTask(store->listLocalMusic(client, std::nullopt, 3, 50, SortType::addTimeDesc));
    // The page number and size are handed back as given, yet both songs are returned for page 3 of
    // 50: this list is not cut into pages.
    EXPECT_EQ(listed.total, 0);
    EXPECT_EQ(listed.page, 3);
    EXPECT_EQ(listed.pageSize, 50);
    ASSERT_EQ(listed.items.size(), 2);
    // Newest first: the cached song is from day 2, the downloaded one from day 1.
    EXPECT_EQ(listed.items.at(0).rowId, cachedOnly.rowId);
    EXPECT_EQ(listed.items.at(0).localFileExtension, u"ogg"_s);
    EXPECT_EQ(listed.items.at(0).localSongInfo->fileSize, 20);
    EXPECT_EQ(listed.items.at(1).rowId, both.rowId);
    // The download is preferred to the cached copy, so the entry shows flac and 40 bytes, not mp3
    // and 30.
    EXPECT_EQ(listed.items.at(1).localFileExtension, u"flac"_s) << "from its downloaded file";
    EXPECT_EQ(listed.items.at(1).localSongInfo->fileSize, 40);
}

} // namespace

namespace {

// Goes through the program's own start-up step, so the paths come from the platform and not from a
// fixture's temporary folder.
TEST(CacheStartUp, TheStartUpStepPreparesThePerUserCache)
{
    initLogging(false);
    AppServices services;
    ProgramPreferences preferences;
    AppStartupSteps steps(services, preferences);
    runTask(steps.prepareFolders());
    ASSERT_NE(steps.audioCacheStore(), nullptr);
    const AppPaths& paths = steps.audioCacheStore()->paths();
    EXPECT_TRUE(paths.cacheEnabled);
    EXPECT_EQ(paths.temporaryFolder, QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
    EXPECT_TRUE(QFileInfo(paths.songsCacheFolder).isDir());
    EXPECT_TRUE(QFileInfo(paths.musicFolder).isDir());
    // The queue is there for the players at once; the checks after the first
    // frame find no library here and do nothing.
    EXPECT_NE(steps.downloadQueue(), nullptr);
    runTask(steps.checkFolders());
}

} // namespace
