#pragma once

#include "browse/SongListLoader.h"
#include "browse/SongListServices.h"
#include "core/Enums.h"
#include "core/PageInfo.h"
#include "core/Subscription.h"
#include "library/CurrentLibrary.h"
#include "playback/PlayQueue.h"
#include "playback/PlaybackControl.h"
#include "servers/Connectivity.h"
#include "shell/UserPrompts.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

class AppSettings;
class Connectivity;
class CurrentLibrary;
class EventBus;
class PlaybackControl;
class PlaybackState;
class Scheduler;
class UserPrompts;

// What a song list works with; the composition root or a test fills it,
// naming only what it gives (`SongListContext { .source = ..., .bus = ... }`):
// every service left out stands for nothing.
struct SongListContext
{
    SongListSource* source = nullptr;
    // The first load and the delayed notifications run on it; none: the list loads at once.
    Scheduler* scheduler = nullptr;
    // The song, local-song, deletion, library and route events; none: no upkeep.
    EventBus* bus = nullptr;
    // Plays the list; its state marks the playing row.
    PlaybackControl& playback = PlaybackControl::none();
    // The loading toast, the selection's questions and refusals.
    UserPrompts& prompts = UserPrompts::none();
    // Offline, a row plays only when its song is on disk, and the selection's
    // server actions are refused.
    Connectivity& connectivity = Connectivity::none();
    // Keeps the local records of the queued songs.
    CurrentLibrary& library = CurrentLibrary::none();
    SongListFiles& files = SongListFiles::none();
    SongListEdits& edits = SongListEdits::none();
    // Shows the multi-select action bar application-wide.
    SongListFrame& frame = SongListFrame::none();
    // "excludeLongAudio" of the player settings and the mobile-network
    // question before a list streams; none: neither.
    AppSettings* settings = nullptr;
    // The draw of a shuffled queue; a test fixes it.
    QueueRandom random;
    // Keeps the source while the list lives, when it is shared.
    std::shared_ptr<SongListSource> sharedSource;
};

// The controller of one song list: its source and paged rows, the play mode
// chosen for it, multi-select, and the upkeep that keeps the loaded songs
// current when they change elsewhere.
class SongListController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the page or view model that shows the list")
    Q_PROPERTY(ListModelBase* songs READ songs CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool multiSelect READ multiSelect NOTIFY multiSelectChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(QString queueKey READ songListQueueKey CONSTANT)
public:
    static constexpr int firstLoadDelayMs = 200;
    static constexpr int notifyDelayMs = 100;

    // With initial items the list holds them and loads nothing by itself;
    // without, its first page loads 200 ms after construction.
    SongListController(SongListContext context, PageInfo pageInfo, PlayMode playMode = PlayMode::all,
        std::optional<QList<SongListItem>> initialItems = std::nullopt, QObject* parent = nullptr);
    ~SongListController() override;

    SongListLoader& loader() { return *m_loader; }
    ListModelBase* songs() { return m_loader; }
    const PageInfo& pageInfo() const { return m_loader->pageInfo(); }
    bool loading() const { return m_loading; }
    PlayMode playMode() const { return m_playMode; }
    void setPlayMode(PlayMode mode) { m_playMode = mode; }

    bool multiSelect() const { return m_multiSelect; }
    const QList<int>& selectedIndices() const { return m_selected; }
    int selectedCount() const { return int(m_selected.size()); }
    Q_INVOKABLE void toggleMultiSelect(QObject* actionBar = nullptr);
    Q_INVOKABLE void toggleSelectedIndex(int index);
    Q_INVOKABLE void toggleSelectAll();

    // The actions of the selection bar. Each wants a selection (else it only
    // says "Please select") and ends multi-select once its dialog or sheet
    // has closed.
    QCoro::Task<void> removeSelectedFromFavorites();
    // With every loaded row selected while more pages wait, the whole list
    // is loaded and selected first.
    QCoro::Task<void> addSelectedToPlaylist();
    QCoro::Task<void> removeSelectedFromPlaylist();
    QCoro::Task<void> deleteSelectedFiles();
    QCoro::Task<void> downloadSelected();
    // One of them by its key: "download", "deleteFiles", "addToPlaylist",
    // "removeFromPlaylist", "unstar".
    Q_INVOKABLE void runSelectionAction(const QString& key);
    // The keys of the selection bar's buttons for this list, in their order.
    QStringList selectionActionKeys() const;
    // Those buttons for the bar, one row with the role `key` each;
    // they stay for the list's life.
    ListModelBase* selectionActions() const { return m_selectionActions; }

    // Puts these items in place of the loaded ones (the queue's fetch).
    void setSongListItems(QList<SongListItem> items) { m_loader->setSongListItems(std::move(items)); }
    // The id of a queue built from this list: the source kind, with "=" and the
    // source's id when it has one ("album=42").
    QString songListQueueKey() const;

    // A song changed elsewhere: its loaded copy is replaced.
    void replaceUpdatedSong(const LibrarySong& song);

    // Plays the list from the item at `index`, or from its start ("Play All"):
    // asks the mobile-network question, builds the request, hands it over.
    QCoro::Task<void> playSongList(std::optional<int> index);
    // What a play of the list queues; none when there is nothing to play.
    QCoro::Task<std::optional<PlayQueue>> buildPlayRequest(std::optional<int> index);
    // The playing and availability marks of a song of this list now.
    SongRowMarks rowMarks(const ListedSong& song) const;
    // The full record of a listed song from the library; none when it holds none.
    QCoro::Task<std::optional<LibrarySong>> findSong(QString rowId);
    // The marks of the loaded rows after the current song, the playback or
    // the connection changed.
    void refreshRowMarks();

Q_SIGNALS:
    // Told 100 ms after every change of the loading state, and when a row was replaced.
    void changed();
    void multiSelectChanged();
    void selectionChanged();

private:
    void onLoadingState(LoadingState state);
    void notifyLater();
    void markRows(const QList<int>& indices, bool selected);
    bool refusedEmptySelection();
    void endMultiSelect();
    // The selected songs in the order they were selected, as the library holds them.
    QCoro::Task<QList<LibrarySong>> selectedSongs();
    QCoro::Task<void> selectWholeListWhenAllSelected();
    QCoro::Task<void> showSelectedSongsPanel(QString view, bool asDialog);

    bool cachedOnDisk(const ListedSong& song) const;

    SongListContext m_context;
    SongListLoader* m_loader;
    RowListModel<QString>* m_selectionActions;
    // Whether each song's file is on disk, looked at once per song and again
    // after its cache or the local songs changed.
    mutable QHash<QString, bool> m_onDisk;
    PlayMode m_playMode;
    bool m_loading = false;
    bool m_multiSelect = false;
    QList<int> m_selected;
    QList<quint64> m_timers;
    std::vector<Subscription> m_subscriptions;
};
