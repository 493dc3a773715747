/*
 * Queues song downloads, deletes local files and keeps the chosen download folder and quality in
 * the settings. Downloading and deleting each close the panel, show the loading toast and start a
 * coroutine, whose end hides the toast and shows a message. A deletion passes each path to
 * deleteOne, which counts the result in a report, and deleteOutcome turns the counts into one
 * message. It works in a fixed order: files and stored cache paths first, then the server if asked
 * for, then the library's rows, with the bus event last.
 */
#include "home/LocalFileActions.h"

#include "home/DownloadFolder.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/LibraryDeletions.h"
#include "library/repository/LibraryRepository.h"
#include "playback/AudioCacheStore.h"
#include "playback/DownloadQueue.h"
#include "preferences/AppSettings.h"
#include "servers/MusicServerClient.h"
#include "shell/OverlayPanelViewModel.h"
#include "shell/Toasts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>

using namespace Qt::StringLiterals;

QString audioQualityLabel(AudioQuality quality)
{
    switch (quality) {
    case AudioQuality::origin:
        return QCoreApplication::translate("LocalFileActions", "Lossless (No transcoding)");
    case AudioQuality::high:
        return QCoreApplication::translate("LocalFileActions", "Very High (320K)");
    case AudioQuality::higher:
        return QCoreApplication::translate("LocalFileActions", "High (256K)");
    case AudioQuality::standard:
        return QCoreApplication::translate("LocalFileActions", "Standard (192K)");
    case AudioQuality::low:
        return QCoreApplication::translate("LocalFileActions", "Low (128K)");
    // Leaves the switch for the shared fallback. There is no default case, so a compiler can warn
    // about a quality that was added without a label.
    case AudioQuality::unknown:
        break;
    }
    return QCoreApplication::translate("LocalFileActions", "Standard");
}

// The position in this list is the index that qualityIndex returns and selectQuality takes, and
// the model is filled from it as well, so all of them follow a change of order made here.
QList<AudioQuality> selectableAudioQualities()
{
    // By bit rate, the untranscoded original first.
    return { AudioQuality::origin, AudioQuality::high, AudioQuality::higher, AudioQuality::standard,
        AudioQuality::low };
}

DeleteOutcome deleteOutcome(const DeleteReport& report)
{
    const QString local = QCoreApplication::translate("LocalFileActions", "%1 local files deleted").arg(report.deleted);
    // Only a server that was asked and did not delete matches here. When it was not asked the
    // value is unset, which is not equal to false, and the checks below decide.
    if (report.serverAccepted == false)
        return { false, QCoreApplication::translate("LocalFileActions", "Delete failed") + u"; "_s + local };
    // One refusal makes the whole outcome a failure, but the deleted files are still named: 3
    // deleted and 1 refused give "1 files lie outside the music folders and were kept; 3 local
    // files deleted".
    if (report.refused > 0) {
        return { false,
            QCoreApplication::translate("LocalFileActions", "%1 files lie outside the music folders and were kept")
                    .arg(report.refused)
                + u"; "_s + local };
    }
    // Unset is the only case left besides true. A song without a local file therefore still counts
    // as a success when the server deleted it.
    if (report.deleted == 0 && !report.serverAccepted)
        return { false, QCoreApplication::translate("LocalFileActions", "No local file found") };
    return { true, QCoreApplication::translate("LocalFileActions", "Delete Success") };
}

LocalFileActions::LocalFileActions(LocalFileContext context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_qualities(new RowListModel<AudioQuality>(
          { { "label", [](const AudioQuality& quality) { return audioQualityLabel(quality); } } }, this))
{
    m_qualities->appendRows(selectableAudioQualities());
}

QString LocalFileActions::downloadLocation() const
{
    // A folder the user chose comes before the cache store's music folder. With neither the result
    // is an empty string.
    if (m_context.settings && m_context.settings->transformSettings.lastDownloadPath)
        return *m_context.settings->transformSettings.lastDownloadPath;
    const AudioCacheStore* store = m_context.stores.cacheStore();
    return store ? store->paths().musicFolder : QString();
}

int LocalFileActions::qualityIndex() const
{
    const AudioQuality quality
        = m_context.settings ? m_context.settings->transformSettings.lastDownloadAudioQuality : AudioQuality::origin;
    // A stored quality that is not offered, such as unknown, gives -1.
    return int(selectableAudioQualities().indexOf(quality));
}

bool LocalFileActions::canDeleteOnServer() const
{
    MusicServerClient* client = m_context.server.client().get();
    // The cast of a null client is null too, so having no server also gives false.
    return dynamic_cast<ItemDeleter*>(client) != nullptr;
}

// Entries that do not hold a song are left out, so the result can be shorter than the input.
QList<LibrarySong> LocalFileActions::songsOf(const QVariantList& songs)
{
    QList<LibrarySong> list;
    for (const QVariant& song : songs) {
        if (song.canConvert<LibrarySong>())
            list.append(song.value<LibrarySong>());
    }
    return list;
}

QString LocalFileActions::deleteMessage(const QVariantList& songs)
{
    const QList<LibrarySong> list = songsOf(songs);
    // Counts the converted songs, the same ones deleteLocalFiles works on, so the question and the
    // deletion agree.
    if (list.size() == 1) {
        return QCoreApplication::translate("LocalFileActions", "Are you sure you want to delete the local file: ")
            + list.first().title + QCoreApplication::translate("LocalFileActions", "?");
    }
    return QCoreApplication::translate("LocalFileActions", "Are you sure you want to delete %1 local files?")
        .arg(list.size());
}

bool LocalFileActions::chooseDownloadLocation(const QString& folder)
{
    if (!m_context.settings)
        return false;
    const DownloadFolderCheck check = checkDownloadFolder(folder, QDir::homePath(), true);
    if (!check.ok()) {
        if (!folder.trimmed().isEmpty())
            logWarning(u"下载位置不可用："_s + check.path + u"："_s + check.error);
        if (m_context.toasts)
            m_context.toasts->showFailureToast(check.error);
        // What the field shows goes back to the folder in force.
        Q_EMIT downloadSettingsChanged();
        return false;
    }
    logInfo(u"新的下载位置："_s + check.path);
    // Stores the path as the check returned it, not the text that was passed in.
    m_context.settings->transformSettings.lastDownloadPath = check.path;
    m_context.settings->saveTransformSettings();
    Q_EMIT downloadSettingsChanged();
    return true;
}

QUrl LocalFileActions::downloadLocationUrl() const
{
    return QUrl::fromLocalFile(downloadLocation());
}

void LocalFileActions::selectQuality(int index)
{
    const QList<AudioQuality> qualities = selectableAudioQualities();
    // An index outside the list, such as -1, changes nothing and sends no signal.
    if (!m_context.settings || index < 0 || index >= qualities.size())
        return;
    m_context.settings->transformSettings.lastDownloadAudioQuality = qualities.at(index);
    m_context.settings->saveTransformSettings();
    Q_EMIT downloadSettingsChanged();
}

void LocalFileActions::startSongDownloads(const QVariantList& songs)
{
    if (m_context.panel)
        m_context.panel->close();
    if (m_context.toasts)
        m_context.toasts->showLoading();
    // The callbacks run later and may outlive the toasts. The QPointer turns null when they are
    // deleted, which a plain pointer would not.
    QPointer<Toasts> toasts = m_context.toasts;
    startTask<LocalFileActions*, int>(
        this, enqueue(songsOf(songs)),
        [toasts](int added) {
            if (!toasts)
                return;
            toasts->hideLoading();
            toasts->showSuccessToast(
                QCoreApplication::translate("LocalFileActions", "Added %1 songs to download queue").arg(added));
        },
        [toasts](const TaskFailure& failure) {
            logError(u"添加下载任务失败："_s + failure.text);
            if (toasts) {
                toasts->hideLoading();
                toasts->showFailureToast(failure.text);
            }
        });
}

QCoro::Task<int> LocalFileActions::enqueue(QList<LibrarySong> songs)
{
    DownloadQueue* downloads = m_context.stores.downloadQueue();
    if (!downloads)
        co_return 0;
    // Read once before the wait, so the whole batch is queued with one quality.
    const AudioQuality quality
        = m_context.settings ? m_context.settings->transformSettings.lastDownloadAudioQuality : AudioQuality::origin;
    co_return co_await downloads->enqueueDownloads(std::move(songs), quality);
}

void LocalFileActions::deleteLocalFiles(const QVariantList& songs, bool alsoDeleteFromServer)
{
    if (m_context.panel)
        m_context.panel->close();
    if (m_context.toasts)
        m_context.toasts->showLoading();
    QPointer<Toasts> toasts = m_context.toasts;
    startTask<LocalFileActions*, DeleteReport>(
        this, deleteFiles(songsOf(songs), alsoDeleteFromServer),
        [toasts](DeleteReport report) {
            if (!toasts)
                return;
            toasts->hideLoading();
            const DeleteOutcome outcome = deleteOutcome(report);
            if (outcome.success)
                toasts->showSuccessToast(outcome.text);
            else
                toasts->showFailureToast(outcome.text);
        },
        [toasts](const TaskFailure& failure) {
            // The reason goes to the log only; the toast shows a general text, unlike the one for
            // a failed download.
            logError(u"删除本地文件失败："_s + failure.text);
            if (toasts) {
                toasts->hideLoading();
                toasts->showFailureToast(QCoreApplication::translate("LocalFileActions", "Delete failed"));
            }
        });
}

// Lets the cache store judge the path before anything is removed, and raises exactly one of the
// report's three counts on each way out.
void LocalFileActions::deleteOne(const QString& path, DeleteReport& report) const
{
    const AudioCacheStore* store = m_context.stores.cacheStore();
    // Without the store nothing can tell whether the file lies in a folder that may be touched, so
    // it is kept and counted as refused.
    if (!store) {
        ++report.refused;
        return;
    }
    std::optional<QString> downloadFolder
        = m_context.settings ? m_context.settings->transformSettings.lastDownloadPath : std::nullopt;
    // A folder stored before it was checked (the home folder, a system folder)
    // does not widen what may be deleted.
    if (downloadFolder && !checkDownloadFolder(*downloadFolder, QDir::homePath(), false).ok())
        downloadFolder.reset();
    const DeletableFile check = store->checkDeletableFile(path, downloadFolder);
    switch (check.verdict) {
    case DeletableFile::Verdict::notFound:
        ++report.notFound;
        return;
    case DeletableFile::Verdict::refused:
        logWarning(u"拒绝删除音乐文件夹以外的文件："_s + path);
        ++report.refused;
        return;
    case DeletableFile::Verdict::deletable:
        break;
    }
    // Removes the path the check returned, since the verdict is about that one and not about the
    // text passed in.
    if (QFile::remove(check.path)) {
        ++report.deleted;
    } else {
        logError(u"删除文件失败: "_s + check.path);
        // Counted as refused so that deleteOutcome reports a failure.
        ++report.refused;
    }
}

QCoro::Task<DeleteReport> LocalFileActions::deleteFiles(QList<LibrarySong> songs, bool alsoDeleteFromServer)
{
    // This object can be deleted during any of the waits below. After a wait, self is tested
    // before a member is used again; a new co_await needs the same test.
    QPointer<LocalFileActions> self(this);
    DeleteReport report;
    LibraryRepository* repository = m_context.library.repository();
    const AudioCacheStore* store = m_context.stores.cacheStore();
    QStringList noted;
    for (const LibrarySong& song : songs) {
        // A song that carries its own path is deleted by it. For the others the library is asked
        // below, by row id, whether a cached copy was noted.
        if (song.localFilePath)
            deleteOne(*song.localFilePath, report);
        else
            noted.append(song.rowId);
    }
    if (repository && !noted.isEmpty()) {
        QList<LocalSongInfo> rows = co_await repository->findLocalSongInfos(noted);
        if (!self)
            co_return report;
        // Read after the query, because another song may have started while it ran.
        const std::optional<QString> playing = m_context.playing.rowId();
        bool playingChanged = false;
        QList<LocalSongInfo> changed;
        for (LocalSongInfo& row : rows) {
            if (!row.cachedFilePath)
                continue;
            // One reading of a stored path: the cache store's.
            const std::optional<QString> path
                = store ? store->resolveStoredCachePath(*row.cachedFilePath) : std::nullopt;
            if (path)
                deleteOne(*path, report);
            else
                ++report.refused;
            row.cachedFilePath.reset();
            // One match is enough: the old value is kept in the expression so that a later row
            // does not clear it.
            playingChanged = playingChanged || (playing && *playing == row.id);
            // Copied after the path was cleared, so the row that is saved no longer has it.
            changed.append(row);
        }
        co_await repository->saveLocalSongInfos(changed);
        if (!self)
            co_return report;
        // Comes after the save, since a reload before it could still find the old path.
        if (playingChanged)
            m_context.playing.reload();
    }
    MusicServerClient* client = m_context.server.client().get();
    auto* deleter = dynamic_cast<ItemDeleter*>(client);
    // Whether the client can delete is tested further in, not here: one that cannot leaves
    // accepted at false, and the user is told that the deletion failed instead of hearing nothing
    // about the server.
    if (alsoDeleteFromServer && client) {
        QStringList serverIds;
        QStringList rowIds;
        // Two lists are needed because the server is asked by item id while the library's rows are
        // deleted by row id.
        for (const LibrarySong& song : songs) {
            serverIds.append(song.id);
            rowIds.append(song.rowId);
        }
        bool accepted = false;
        if (deleter) {
            // Caught here because local files may already be gone: the report with their count
            // still has to reach the user, which an exception leaving the coroutine would prevent.
            try {
                accepted = co_await deleter->deleteItems(serverIds);
            } catch (const std::exception& error) {
                logError(u"删除歌曲失败 "_s + QString::fromUtf8(error.what()));
                accepted = false;
            }
        }
        if (!self)
            co_return report;
        report.serverAccepted = accepted;
        // The rows go only once the server has accepted. Otherwise the songs would vanish from the
        // library while the server still has them.
        if (accepted && repository) {
            co_await deleteSongsByIds(repository->database(), rowIds);
            co_await repository->deleteLocalSongInfos(rowIds);
            co_await deletePlaylistRelationsBySongIds(repository->database(), rowIds);
            if (!self)
                co_return report;
            // Sent after the rows are deleted, and with the server's ids, not the row ids.
            if (m_context.bus)
                m_context.bus->fire(SongsDeletedEvent { serverIds });
        }
    }
    // Sent by each run that gets this far, even one that deleted nothing, so a listener should
    // read the state again and not assume a change.
    if (m_context.bus)
        m_context.bus->fire(LocalSongsChangedEvent {});
    co_return report;
}
