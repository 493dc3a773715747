/*
 * Checks what the user sees of background work: the strip and panel rows built from task events,
 * the status line of a single download, and the list of the download manager. The first three
 * tests feed event or task values straight in and compare the resulting texts, so they need no
 * library file. The DownloadManager fixture joins a real queue, the library file of its base class
 * and fakes for server, stores and prompts, with the queue, the model and the test sharing one
 * event bus. There the rows change either through an awaited queue or model task, or through an
 * event fired on the bus, which needs a wait before its effect can be checked.
 */
#include "home/BackgroundTasksModel.h"
#include "home/DownloadManagerModel.h"

#include "core/BackgroundTaskRegistry.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Texts.h"
#include "library/LibraryDeletions.h"
#include "library/repository/FakeLibraryClient.h"
#include "playback/DownloadQueue.h"
#include "support/FakeCurrentLibrary.h"
#include "support/FakeCurrentServer.h"
#include "support/FakeLocalSongStores.h"
#include "support/FakeUserPrompts.h"
#include "support/LibraryFileTest.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

BackgroundTaskEvent task(BackgroundTaskType kind, bool active = true, int count = 0,
    std::optional<QString> message = std::nullopt, std::optional<QString> route = std::nullopt)
{
    // The second field is fixed at true here. The strip test writes its last event out by hand
    // because it needs false there, to take the download task away again.
    return { kind, true, active, count, std::move(message), std::move(route) };
}

// Unlike a plain task(), this event carries a route, and that is what lets the panel open in the
// strip test. With active false the count stays in the event, but the row then reads as not
// started.
BackgroundTaskEvent downloads(bool active, int count)
{
    return task(BackgroundTaskType::downloadAudio, active, count, std::nullopt, u"/downloads"_s);
}

// Joins title and subtitle so that one list comparison checks the numbering, the order and the
// wording of the rows together.
QStringList subtitles(const QList<BackgroundTaskRow>& rows)
{
    QStringList out;
    for (const BackgroundTaskRow& row : rows)
        out.append(row.title + u": "_s + row.subtitle);
    return out;
}

TEST(TaskStrip, ShowsTheNewestTaskButDownloadsAndOpensOnlyForDetails)
{
    EventBus bus;
    BackgroundTaskRegistry registry(bus);
    BackgroundTasksModel model(&registry);
    // Attached before the first event, so every later row change is checked against the item model
    // contract; Fatal aborts the run at the first breach.
    QAbstractItemModelTester tester(model.panelRows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_FALSE(model.stripShown());

    registry.apply(downloads(true, 3));
    EXPECT_FALSE(model.stripShown()) << "a download alone takes no room";
    EXPECT_TRUE(model.canOpenPanel());

    registry.apply(task(BackgroundTaskType::loadingData, true, 0, u"Syncing album data (12)"_s));
    EXPECT_TRUE(model.stripShown());
    EXPECT_EQ(model.stripText(), u"Syncing album data (12)"_s) << "the message wins over the default text";
    registry.apply(task(BackgroundTaskType::connectServer));
    EXPECT_EQ(model.stripText(), u"Connecting to the server"_s) << "the newest first";
    // Three tasks are held by now: the download, loading data and the server connection. Dropping
    // loading data leaves two rows.
    EXPECT_EQ(model.panelRows()->count(), 2) << "loading data is left out beside others";

    // Only tasks without details: the strip does not open the panel.
    registry.apply(
        BackgroundTaskEvent { BackgroundTaskType::downloadAudio, false, false, 0, std::nullopt, std::nullopt });
    // The two tasks still held, loading data and the server connection, were applied without a
    // route.
    EXPECT_FALSE(model.canOpenPanel());
}

TEST(TaskPanel, RowsByKind)
{
    // The language is shared by the whole process, so it is set before any text is compared and
    // put back to English at the end for the tests that run later.
    setCurrentLanguage(AppLanguage::english);
    EXPECT_EQ(subtitles(backgroundTaskRows({ task(BackgroundTaskType::loadingData) })),
        QStringList { u"Task 1: Loading data..."_s });
    // On its own, as just above, loading data does get a row; it gives way only when another task
    // is there.
    EXPECT_EQ(subtitles(backgroundTaskRows(
                  { task(BackgroundTaskType::loadingAlbum), task(BackgroundTaskType::loadingData) })),
        QStringList { u"Task 1: Getting album..."_s });
    EXPECT_EQ(subtitles(backgroundTaskRows({ downloads(true, 3), task(BackgroundTaskType::getServerStatus) })),
        (QStringList { u"Task 1: Downloading 3 songs"_s, u"Task 2: Getting server status..."_s }));
    const QList<BackgroundTaskRow> waiting = backgroundTaskRows({ downloads(false, 3) });
    EXPECT_EQ(subtitles(waiting), QStringList { u"Task 1: Not started downloading"_s });
    EXPECT_FALSE(waiting.first().active);
    EXPECT_EQ(waiting.first().route, u"/downloads"_s);
    setCurrentLanguage(AppLanguage::chinese);
    EXPECT_EQ(subtitles(backgroundTaskRows({ downloads(true, 3) })), QStringList { u"任务 1: 正在下载 3 首歌曲"_s });
    setCurrentLanguage(AppLanguage::english);
}

TEST(DownloadStatusLine, LiveProgressOfTheCurrentTask)
{
    DownloadTask stored;
    stored.id = u"s1"_s;
    stored.status = DownloadStatus::pending;
    EXPECT_EQ(downloadStatusLine(stored, nullptr), u"Pending"_s);
    DownloadTask live = stored;
    live.status = DownloadStatus::downloading;
    // A total of 0 while downloading means no size is known yet and gives the transcoding text.
    // Further down, -1 gives the plain text without a percentage, and 1000000 of 4000000 bytes
    // gives 25.00%.
    live.totalBytes = 0;
    EXPECT_EQ(downloadStatusLine(stored, &live), u"Server is transcoding..."_s);
    live.totalBytes = 4000000;
    live.downloadedBytes = 1000000;
    EXPECT_EQ(downloadStatusLine(stored, &live), u"Downloading 25.00%"_s);
    live.totalBytes = -1;
    EXPECT_EQ(downloadStatusLine(stored, &live), u"Downloading"_s);
    live.status = DownloadStatus::failed;
    // The byte counts now make no sense as progress, 1000000 of 10, yet the failed status decides
    // the text before they are looked at.
    live.totalBytes = 10;
    EXPECT_EQ(downloadStatusLine(stored, &live), u"Failed"_s);
    DownloadTask other = live;
    other.id = u"s2"_s;
    EXPECT_EQ(downloadStatusLine(stored, &other), u"Pending"_s) << "another task's progress";
}

// The manager over a real download queue and library file. The network is
// not usable, so the queue's runner never starts and the test publishes the
// progress a runner would.
class DownloadManager : public LibraryFileTest
{
protected:
    void SetUp() override
    {
        LibraryFileTest::SetUp();
        library.library = repository;
        // No network: the runner never starts.
        DownloadQueueContext c { .library = library, .connectivity = Connectivity::none() };
        c.bus = &bus;
        queue = std::make_unique<DownloadQueue>(std::move(c));
        // The store is handed a plain pointer, so the queue stays owned by the fixture and must
        // exist before the model is built over the stores.
        stores.queue = queue.get();
        // Cancel All deletes the tasks of this server's default section.
        server.currentClient = std::make_shared<FakeLibraryClient>(MusicServerType::subsonic, u"mine"_s, false);
        DownloadManagerContext m(library, server, stores, prompts);
        m.bus = &bus;
        model = std::make_unique<DownloadManagerModel>(std::move(m));
    }

    // The row id is derived from server type, server, section and song id, so equal song ids on
    // two servers stay apart. Each minute moves the creation time by 60 seconds: minute 1 gives
    // 1700000060.
    LibrarySong song(const QString& server, const QString& id, int minute)
    {
        LibrarySong s(u"subsonic"_s, server, u"default"_s);
        s.id = id;
        s.rowId = libraryRowId(s.serverType, s.serverId, s.sectionId, id);
        s.title = u"Song "_s + id;
        s.suffix = u"mp3"_s;
        s.createTime = QDateTime::fromSecsSinceEpoch(1700000000 + minute * 60);
        return s;
    }

    QStringList shown() const
    {
        QStringList out;
        for (const DownloadRow& row : model->rows())
            out.append(row.task.title + u" | "_s + row.statusLine);
        return out;
    }

    // Awaits a full reload, then runs the event loop for 20 ms so that events already under way
    // are handled before the rows are read.
    void settle()
    {
        runTask(model->reloadTasks());
        QTest::qWait(20);
    }

    EventBus bus;
    FakeCurrentLibrary library;
    FakeCurrentServer server;
    FakeLocalSongStores stores;
    FakeUserPrompts prompts;
    // Members are destroyed in reverse order: the model goes first, then the queue, while the bus
    // and the fakes they were built with are still alive.
    std::unique_ptr<DownloadQueue> queue;
    std::unique_ptr<DownloadManagerModel> model;
    QStringList& toasts = prompts.toasts;
};

TEST_F(DownloadManager, RowsFollowTheTableAndProgressChangesOneRow)
{
    QAbstractItemModelTester tester(model->tasks(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With an empty table both actions only tell so.
    runTask(model->toggleAll());
    runTask(model->cancelAll());
    EXPECT_EQ(toasts, (QStringList { u"No download task"_s, u"No download task"_s }));

    const QList<LibrarySong> mine { song(u"mine"_s, u"a"_s, 1), song(u"mine"_s, u"b"_s, 2),
        song(u"mine"_s, u"c"_s, 3) };
    runTask(repository->saveSongs(mine));
    // A task of another server, so that Cancel All at the end has one it must leave alone.
    const LibrarySong theirs = song(u"theirs"_s, u"z"_s, 4);
    runTask(repository->saveSongs({ theirs }));
    runTask(queue->enqueueDownloads(mine, AudioQuality::origin));
    runTask(queue->enqueueDownloads({ theirs }, AudioQuality::origin));
    settle();
    ASSERT_EQ(model->rows().size(), 4);
    EXPECT_TRUE(model->anyActive());

    // Progress of one task: that row alone changes, no row is inserted or removed.
    QSignalSpy changedRows(model->tasks(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model->tasks(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(model->tasks(), &QAbstractItemModel::modelReset);
    // Copying the task of row 1 keeps its id, which is how the progress finds its row.
    auto live = std::make_shared<DownloadTask>(model->rows().at(1).task);
    live->status = DownloadStatus::downloading;
    live->totalBytes = 4000000;
    live->downloadedBytes = 1000000;
    bus.fire(live);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changedRows.isEmpty(); }, 5000));
    // Waits on after the first signal, so that a surplus second change would be counted too.
    QTest::qWait(20);
    ASSERT_EQ(changedRows.size(), 1);
    EXPECT_EQ(changedRows.first().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(model->rows().at(1).statusLine, u"Downloading 25.00%"_s);
    // A count event keeps the rows that stay.
    bus.fire(downloads(false, 4));
    QTest::qWait(50);
    // Rows that stay as they are give no signal to wait for. An awaited query between two waits
    // gives whatever the count event set off time to finish before the spies are read.
    runTask(db->query(u"SELECT 1"_s, {}));
    QTest::qWait(50);
    EXPECT_EQ(inserted.size(), 0);
    EXPECT_EQ(reset.size(), 0);

    // Tapping a pending row pauses it; a paused one comes back pending.
    runTask(model->toggleTask(mine.at(0).rowId));
    EXPECT_EQ(model->rows().last().task.id, mine.at(0).rowId) << "paused rows follow pending ones";
    EXPECT_EQ(model->rows().last().statusLine, u"Paused"_s);
    runTask(model->toggleTask(mine.at(0).rowId));
    EXPECT_EQ(model->rows().at(0).task.status, DownloadStatus::pending);

    // Pause All, then Start All.
    runTask(model->toggleAll());
    EXPECT_FALSE(model->anyActive());
    for (const DownloadRow& row : model->rows())
        EXPECT_EQ(row.task.status, DownloadStatus::paused);
    EXPECT_FALSE(model->currentDownload().has_value()) << "the transfer is stopped";
    runTask(model->toggleAll());
    EXPECT_TRUE(model->anyActive());

    // Cancel All removes only the current library's tasks.
    runTask(model->cancelAll());
    // Stops the test here if the count is wrong, since first() below needs a row; the message
    // lists the rows that were left.
    ASSERT_EQ(model->rows().size(), 1) << shown().join(u", "_s).toStdString();
    EXPECT_EQ(model->rows().first().task.id, theirs.rowId);
    EXPECT_EQ(model->rows().first().statusLine, u"Pending"_s);
    runTask(model->removeTask(theirs.rowId));
    EXPECT_TRUE(model->empty());
}

} // namespace
