#include "home/LocalFileActions.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "home/DeletingClient.h"
#include "home/DownloadFolder.h"
#include "platform/MemoryCredentialStore.h"
#include "playback/AudioCacheStore.h"
#include "preferences/AppSettings.h"
#include "preferences/PreferencesStore.h"
#include "servers/MusicServerClient.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeLocalSongStores.h"
#include "support/LibraryFileTest.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

void writeFile(const QString& path, const QByteArray& bytes = "audio")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The songs cache, the music folder and a chosen download folder under one
// temporary folder, with files and links around them.
class LocalFiles : public LibraryFileTest
{
public:
    void SetUp() override
    {
        LibraryFileTest::SetUp();
        AppPaths paths = AppPaths::underRoots(dir.filePath(u"cache"_s), dir.filePath(u"support"_s));
        paths.cacheEnabled = true;
        QDir().mkpath(paths.songsCacheFolder);
        QDir().mkpath(paths.musicFolder);
        store = std::make_unique<AudioCacheStore>(AudioCacheContext {});
        store->setPaths(paths);
        downloadFolder = dir.filePath(u"chosen"_s);
        QDir().mkpath(downloadFolder);
        prefs = std::make_unique<PreferencesStore>(dir.filePath(u"prefs.ini"_s));
        settings = std::make_unique<AppSettings>(*prefs, credentials);
        settings->transformSettings.lastDownloadPath = downloadFolder;
    }

    std::unique_ptr<LocalFileActions> makeActions()
    {
        stores.cache = store.get();
        point(&server);
        LocalFileContext context(services.currentLibrary(), current, stores, nowPlaying);
        context.bus = &bus;
        context.settings = settings.get();
        return std::make_unique<LocalFileActions>(std::move(context));
    }

    LibrarySong storedSong(const QString& id, std::optional<QString> cachedPath)
    {
        Song song = client->song(id);
        LibrarySong row = librarySongFromSong(song);
        LocalSongInfo info;
        info.id = row.rowId;
        info.cachedFilePath = std::move(cachedPath);
        row.localSongInfo = info;
        runTask(repository->saveSongs({ row }));
        return row;
    }

    std::optional<QString> storedPath(const LibrarySong& song)
    {
        const QList<LocalSongInfo> rows = runTask(repository->findLocalSongInfos({ song.rowId }));
        return rows.isEmpty() ? std::nullopt : rows.first().cachedFilePath;
    }

    QString songs() const { return store->paths().songsCacheFolder; }
    QString music() const { return store->paths().musicFolder; }

    EventBus bus;
    MemoryCredentialStore credentials;
    std::unique_ptr<PreferencesStore> prefs;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<AudioCacheStore> store;
    QString downloadFolder;
    DeletingClient server;
    FakeCurrentServer current;
    FakeLibraryClient* client = &server;
    void point(FakeLibraryClient* to)
    {
        client = to;
        current.currentClient = std::shared_ptr<MusicServerClient>(std::shared_ptr<void>(), to);
    }
    FakeLocalSongStores stores;
    // The song that plays, and how often it read its details again.
    class Playing final : public PlayingSong
    {
    public:
        std::optional<QString> id;
        int reloads = 0;
        std::optional<QString> rowId() const override { return id; }
        void reload() override { ++reloads; }
    } nowPlaying;
    std::optional<QString>& playing = nowPlaying.id;
    int& reloads = nowPlaying.reloads;
};

struct PathCase
{
    const char* name;
    // Where the stored path points, built from the folders of the test.
    std::function<QString(LocalFiles&)> path;
    DeletableFile::Verdict verdict;
};

// Paths as a library file may hold them: the three folders' own files are
// deleted, anything that leads out of them (a link, a "..", another absolute
// path, a folder) is refused, and a missing file is told apart.
TEST_F(LocalFiles, PathRulesForHostileStoredPaths)
{
    const QString outside = dir.filePath(u"elsewhere/precious.txt"_s);
    writeFile(outside);
    writeFile(songs() + u"/a.mp3"_s);
    writeFile(music() + u"/Artist/b.flac"_s);
    writeFile(downloadFolder + u"/c.mp3"_s);
    ASSERT_TRUE(QFile::link(outside, music() + u"/link.mp3"_s));
    ASSERT_TRUE(QFile::link(dir.filePath(u"elsewhere"_s), music() + u"/linkedFolder"_s));

    using V = DeletableFile::Verdict;
    const std::vector<PathCase> cases {
        { "songs cache file", [](LocalFiles& t) { return t.songs() + u"/a.mp3"_s; }, V::deletable },
        { "music folder file", [](LocalFiles& t) { return t.music() + u"/Artist/b.flac"_s; }, V::deletable },
        { "chosen download folder", [](LocalFiles& t) { return t.downloadFolder + u"/c.mp3"_s; }, V::deletable },
        { "missing file", [](LocalFiles& t) { return t.music() + u"/gone.mp3"_s; }, V::notFound },
        { "link out of the folder", [](LocalFiles& t) { return t.music() + u"/link.mp3"_s; }, V::refused },
        { "through a linked folder", [](LocalFiles& t) { return t.music() + u"/linkedFolder/precious.txt"_s; },
            V::refused },
        { "dot-dot out of the folder", [](LocalFiles& t) { return t.music() + u"/../../elsewhere/precious.txt"_s; },
            V::refused },
        { "dot-dot that stays inside", [](LocalFiles& t) { return t.music() + u"/Artist/../Artist/b.flac"_s; },
            V::refused },
        { "absolute path elsewhere", [outside](LocalFiles&) { return outside; }, V::refused },
        { "the folder itself", [](LocalFiles& t) { return t.music(); }, V::refused },
        { "relative path", [](LocalFiles&) { return u"Artist/b.flac"_s; }, V::refused },
        { "empty", [](LocalFiles&) { return QString(); }, V::refused },
    };
    for (const PathCase& c : cases) {
        const DeletableFile check = store->checkDeletableFile(c.path(*this), downloadFolder);
        EXPECT_EQ(check.verdict, c.verdict) << c.name;
    }
    // Without a chosen folder its files are outside.
    EXPECT_EQ(store->checkDeletableFile(downloadFolder + u"/c.mp3"_s, std::nullopt).verdict, V::refused);

    // Stored relative paths are read by the cache store alone: inside the songs cache.
    EXPECT_EQ(store->resolveStoredCachePath(u"a.mp3"_s), songs() + u"/a.mp3"_s);
    EXPECT_EQ(store->resolveStoredCachePath(u"../../elsewhere/precious.txt"_s), std::nullopt);
}

// A deletion over stored rows with hostile paths deletes only the files inside
// the folders, clears every row's path, keeps the outside file, and never
// says "Delete Success" for what it did not delete.
TEST_F(LocalFiles, DeletesOnlyInsideTheFoldersAndTellsWhatHappened)
{
    const QString outside = dir.filePath(u"elsewhere/precious.txt"_s);
    writeFile(outside);
    writeFile(songs() + u"/cached.mp3"_s);
    writeFile(music() + u"/downloaded.mp3"_s);
    ASSERT_TRUE(QFile::link(outside, music() + u"/link.mp3"_s));
    const LibrarySong relative = storedSong(u"1"_s, u"cached.mp3"_s);
    const LibrarySong absolute = storedSong(u"2"_s, music() + u"/downloaded.mp3"_s);
    const LibrarySong linked = storedSong(u"3"_s, music() + u"/link.mp3"_s);
    const LibrarySong climbing = storedSong(u"4"_s, u"../../elsewhere/precious.txt"_s);
    const LibrarySong elsewhere = storedSong(u"5"_s, outside);
    playing = absolute.rowId;
    auto actions = makeActions();
    int changes = 0;
    Subscription heard = bus.on<LocalSongsChangedEvent>([&](const LocalSongsChangedEvent&) { ++changes; });

    const DeleteReport report
        = runTask(actions->deleteFiles({ relative, absolute, linked, climbing, elsewhere }, false));
    EXPECT_EQ(report.deleted, 2);
    EXPECT_EQ(report.refused, 3);
    EXPECT_FALSE(QFile::exists(songs() + u"/cached.mp3"_s));
    EXPECT_FALSE(QFile::exists(music() + u"/downloaded.mp3"_s));
    EXPECT_TRUE(QFile::exists(outside)) << "nothing outside the folders is deleted";
    for (const LibrarySong& song : { relative, absolute, linked, climbing, elsewhere })
        EXPECT_EQ(storedPath(song), std::nullopt) << song.id.toStdString();
    EXPECT_EQ(reloads, 1) << "the song that plays reads its details again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes == 1; }, 5000));
    const DeleteOutcome outcome = deleteOutcome(report);
    EXPECT_FALSE(outcome.success);
    EXPECT_TRUE(outcome.text.contains(u"2 local files deleted"_s)) << outcome.text.toStdString();

    // Nothing left to delete: not a success.
    const DeleteReport again = runTask(actions->deleteFiles({ relative }, false));
    EXPECT_EQ(again.deleted, 0);
    EXPECT_EQ(deleteOutcome(again).text, u"No local file found"_s);
    EXPECT_FALSE(deleteOutcome(again).success);
    EXPECT_EQ(deleteOutcome(DeleteReport { 1, 0, 0, std::nullopt }).text, u"Delete Success"_s);
}

// The server refuses (or fails): the local files are gone, the rows stay, and
// the user is told both. It accepts: the rows go and the lists hear it.
TEST_F(LocalFiles, ServerDeletionRefusedKeepsTheRowsAndTellsTheLocalDeletions)
{
    writeFile(music() + u"/one.mp3"_s);
    writeFile(music() + u"/two.mp3"_s);
    const LibrarySong one = storedSong(u"1"_s, music() + u"/one.mp3"_s);
    const LibrarySong two = storedSong(u"2"_s, music() + u"/two.mp3"_s);
    auto actions = makeActions();
    EXPECT_TRUE(actions->canDeleteOnServer());
    QStringList deleted;
    Subscription heard = bus.on<SongsDeletedEvent>([&](const SongsDeletedEvent& e) { deleted = e.songIds; });

    for (const std::optional<bool> answer : { std::optional<bool>(false), std::optional<bool>() }) {
        server.answer = answer;
        const DeleteReport report = runTask(actions->deleteFiles({ one }, true));
        EXPECT_EQ(report.serverAccepted, false);
        const DeleteOutcome outcome = deleteOutcome(report);
        EXPECT_FALSE(outcome.success);
        EXPECT_TRUE(outcome.text.startsWith(u"Delete failed"_s)) << outcome.text.toStdString();
        EXPECT_TRUE(runTask(repository->findSongById(one.rowId)).has_value());
    }
    EXPECT_TRUE(logText().contains(u"删除歌曲失败 "_s));
    EXPECT_FALSE(QFile::exists(music() + u"/one.mp3"_s));

    server.answer = true;
    const DeleteReport report = runTask(actions->deleteFiles({ two }, true));
    EXPECT_EQ(report.serverAccepted, true);
    EXPECT_TRUE(deleteOutcome(report).success);
    EXPECT_EQ(server.asked, QStringList { u"2"_s });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !deleted.isEmpty(); }, 5000));
    EXPECT_EQ(deleted, QStringList { u"2"_s });
    EXPECT_FALSE(runTask(repository->findSongById(two.rowId)).has_value());

    // A Subsonic server cannot delete songs: the dialog does not offer it.
    FakeLibraryClient subsonic(MusicServerType::subsonic, u"srv"_s, false);
    point(&subsonic);
    EXPECT_FALSE(actions->canDeleteOnServer());
}

TEST_F(LocalFiles, DialogTextsAndDownloadSettings)
{
    auto actions = makeActions();
    LibrarySong song = storedSong(u"1"_s, std::nullopt);
    song.title = u"Tide"_s;
    const QVariantList one { QVariant::fromValue(song) };
    EXPECT_EQ(LocalFileActions::deleteMessage(one), u"Are you sure you want to delete the local file: Tide?"_s);
    const QVariantList three { QVariant::fromValue(song), QVariant::fromValue(song), QVariant::fromValue(song) };
    EXPECT_EQ(LocalFileActions::deleteMessage(three), u"Are you sure you want to delete 3 local files?"_s);
    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(LocalFileActions::deleteMessage(three), u"确定要删除 3 个本地文件？"_s);
    setCurrentLanguage(AppLanguage::english);

    EXPECT_EQ(actions->qualities()->count(), 5);
    EXPECT_EQ(actions->qualityIndex(), 0);
    actions->selectQuality(3);
    EXPECT_EQ(settings->transformSettings.lastDownloadAudioQuality, AudioQuality::standard);
    EXPECT_EQ(actions->downloadLocation(), downloadFolder);
    actions->chooseDownloadLocation(QString());
    EXPECT_EQ(actions->downloadLocation(), downloadFolder) << "an empty choice changes nothing";
    actions->chooseDownloadLocation(music());
    EXPECT_EQ(settings->transformSettings.lastDownloadPath, music());
    EXPECT_EQ(audioQualityLabel(AudioQuality::unknown), u"Standard"_s);
}

// A typed or picked download folder: "~" and file URLs become the folder they
// name; relative paths, the home folder and its parents, system folders and
// files are refused with their reason; a new folder is made.
TEST_F(LocalFiles, DownloadFolderIsExpandedCheckedAndMade)
{
    const QString home = dir.filePath(u"home"_s);
    QDir().mkpath(home);
    writeFile(home + u"/notes.txt"_s);
    struct FolderCase
    {
        const char* name;
        QString typed;
        QString path;
        const char* error; // a piece of the reason; empty when taken
    };
    const std::vector<FolderCase> cases {
        { "tilde", u"~/Music/Downloads"_s, home + u"/Music/Downloads"_s, "" },
        { "file URL", QUrl::fromLocalFile(home + u"/Picked"_s).toString(), home + u"/Picked"_s, "" },
        { "untidy absolute", u" "_s + home + u"/a//b/../c/ "_s, home + u"/a/c"_s, "" },
        { "empty", u"  "_s, QString(), "No download location selected" },
        { "relative", u"Music"_s, u"Music"_s, "must be a full path" },
        { "home itself", u"~"_s, home, "not " },
        { "home with a slash", home + u"/"_s, home, "not " },
        { "root", u"/"_s, u"/"_s, "not " },
        { "system folder", u"/usr/share/music"_s, u"/usr/share/music"_s, "folder of the system" },
        { "a file", u"~/notes.txt"_s, home + u"/notes.txt"_s, "is a file" },
    };
    for (const FolderCase& c : cases) {
        const DownloadFolderCheck check = checkDownloadFolder(c.typed, home, true);
        EXPECT_EQ(check.path, c.path) << c.name;
        if (*c.error) {
            EXPECT_TRUE(check.error.contains(QString::fromUtf8(c.error)))
                << c.name << ": " << check.error.toStdString();
        } else {
            EXPECT_TRUE(check.ok()) << c.name << ": " << check.error.toStdString();
            EXPECT_TRUE(QFileInfo(check.path).isDir()) << c.name;
        }
    }
    // Checked without making it, a missing folder is only judged by its place.
    EXPECT_TRUE(checkDownloadFolder(home + u"/Later"_s, home, false).ok());
    EXPECT_FALSE(QFileInfo::exists(home + u"/Later"_s));
}

// The dialog refuses the home folder and a relative folder, and a broad
// folder stored before the check does not let a deletion reach the files in it.
TEST_F(LocalFiles, ABroadDownloadFolderIsRefusedAndNeverWidensDeletion)
{
    auto actions = makeActions();
    EXPECT_FALSE(actions->chooseDownloadLocation(u"~"_s));
    EXPECT_NE(settings->transformSettings.lastDownloadPath, QDir::homePath());
    EXPECT_FALSE(actions->chooseDownloadLocation(u"relative/folder"_s));
    EXPECT_NE(settings->transformSettings.lastDownloadPath, u"relative/folder"_s);

    // A file right in a stored "/" download folder stays.
    writeFile(downloadFolder + u"/kept.mp3"_s);
    settings->transformSettings.lastDownloadPath = u"/"_s;
    LibrarySong song = storedSong(u"1"_s, std::nullopt);
    song.localFilePath = downloadFolder + u"/kept.mp3"_s;
    const DeleteReport report = runTask(actions->deleteFiles({ song }, false));
    EXPECT_EQ(report.refused, 1);
    EXPECT_TRUE(QFileInfo::exists(downloadFolder + u"/kept.mp3"_s));
}

} // namespace
