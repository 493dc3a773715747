#pragma once

#include "core/Subscription.h"
#include "playback/AudioInfo.h"
#include "shell/RowListModel.h"

#include "library/LibraryRows.h"
#include "nowplaying/SongRecords.h"
#include "shell/UserPrompts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppSettings;
class EventBus;
class AppNotifiers;
class FlagNotifier;
class PlayerGlobals;
class SongActions;

// One row of the queue as the bar's title pager and the queue sheet show it.
struct QueueRow
{
    QString key;
    QString id;
    QString title;
    QString artist;
    // "artist - album", or whichever of the two is there.
    QString subtitle;
    bool current = false;
    bool playable = true;
    // What a TV queue tile shows and opens.
    QString itemId;
    QString album;
    QString albumId;
    QString coverArtId;
    int year = 1970;
};

// What the control bar, its title pager and the queue sheet show, and what
// their buttons do. It reads the playback state and the queue controller and
// tells each kind of change on its own signal: the time text changes only when
// the shown second (or the sleep-timer suffix) does, the progress line on
// every position.
class ControlBarViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the now-playing services")
    Q_PROPERTY(bool hasQueue READ hasQueue NOTIFY queueChanged)
    Q_PROPERTY(int queueCount READ queueCount NOTIFY queueChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY queueChanged)
    Q_PROPERTY(ListModelBase* queue READ queue CONSTANT)
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY songChanged)
    Q_PROPERTY(QString songId READ songId NOTIFY songChanged)
    Q_PROPERTY(QString title READ title NOTIFY songChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY songChanged)
    Q_PROPERTY(QString album READ album NOTIFY songChanged)
    Q_PROPERTY(bool starred READ starred NOTIFY songChanged)
    // The song has a downloaded file: the download button offers to delete it.
    Q_PROPERTY(bool hasLocalFile READ hasLocalFile NOTIFY songChanged)
    Q_PROPERTY(QUrl coverUrl READ coverUrl NOTIFY songChanged)
    Q_PROPERTY(QString lyricText READ lyricText NOTIFY songChanged)
    // The inline title block's second line; empty without a song.
    Q_PROPERTY(QString artistAlbum READ artistAlbum NOTIFY songChanged)
    // In the panel's bar: rewind and forward in place of previous and next.
    Q_PROPERTY(bool longAudio READ longAudio NOTIFY songChanged)
    Q_PROPERTY(bool rewindShowsTen READ rewindShowsTen NOTIFY songChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY timeTextChanged)
    // The sleep timer's remaining time while it runs, else empty.
    Q_PROPERTY(QString sleepTimerText READ sleepTimerText NOTIFY timeTextChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY progressChanged)
    Q_PROPERTY(qint64 bufferedMs READ bufferedMs NOTIFY progressChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY progressChanged)
    Q_PROPERTY(bool canSeek READ canSeek NOTIFY progressChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // PlayMode: 0 all, 1 shuffle, 2 one.
    Q_PROPERTY(int playMode READ playMode NOTIFY playModeChanged)
    Q_PROPERTY(QString playModeText READ playModeText NOTIFY playModeChanged)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY queueChanged)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY queueChanged)
    Q_PROPERTY(bool panelOpen READ panelOpen NOTIFY panelOpenChanged)
    // "Tolvane" and "Connect your music" while nothing plays.
    Q_PROPERTY(QString idleTitle READ idleTitle CONSTANT)
    // A song list's multi-select bar, shown by the desktop bar in place of its controls.
    Q_PROPERTY(QObject* selectionBar READ selectionBar NOTIFY selectionBarChanged)
    Q_PROPERTY(QString idleSubtitle READ idleSubtitle CONSTANT)
public:
    struct Sources
    {
        PlayerGlobals* players = nullptr;
        SongActions* actions = nullptr;
        FlagNotifier* panelOpen = nullptr;
        AppNotifiers* notifiers = nullptr;
        EventBus* bus = nullptr;
        // The long-audio length, the rewind step and the volume; their
        // defaults without settings. The volume knob saves and announces it.
        AppSettings* settings = nullptr;
        // What the song buttons read the song's record from.
        SongRecords& songs = SongRecords::none();
        UserPrompts& prompts = UserPrompts::none();
    };

    explicit ControlBarViewModel(Sources sources, QObject* parent = nullptr);
    ~ControlBarViewModel() override;

    bool hasQueue() const { return m_hasQueue; }
    int queueCount() const { return int(m_queue->rows().size()); }
    int currentIndex() const { return m_currentIndex; }
    ListModelBase* queue() const { return m_queue; }
    bool hasSong() const { return m_song.has_value(); }
    QString songId() const { return m_song ? m_song->id : QString(); }
    QString title() const { return m_song ? m_song->title : QString(); }
    QString artist() const { return m_song ? m_song->artist : QString(); }
    QString album() const { return m_song ? m_song->album : QString(); }
    bool starred() const { return m_song && m_song->starred; }
    bool hasLocalFile() const { return m_song && m_song->cachedFilePath && !m_song->cachedFilePath->isEmpty(); }
    QUrl coverUrl() const { return m_song && m_song->coverUri ? *m_song->coverUri : QUrl(); }
    QString lyricText() const { return m_song ? m_song->mainLyric() : QString(); }
    QString artistAlbum() const;
    bool longAudio() const;
    bool rewindShowsTen() const;
    QString timeText() const { return m_timeText; }
    QString sleepTimerText() const { return m_sleepTimerText; }
    qint64 positionMs() const;
    qint64 bufferedMs() const;
    qint64 durationMs() const;
    bool canSeek() const;
    bool playing() const;
    int playMode() const { return m_playMode; }
    QString playModeText() const;
    bool hasPrevious() const { return m_hasPrevious; }
    bool hasNext() const { return m_hasNext; }
    bool panelOpen() const;
    QString idleTitle() const;
    QObject* selectionBar() const;
    QString idleSubtitle() const;

    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void rewind();
    Q_INVOKABLE void forward();
    Q_INVOKABLE void seek(qint64 positionMs);
    Q_INVOKABLE void cyclePlayMode();
    Q_INVOKABLE void toggleFavourite();
    Q_INVOKABLE void togglePanel();
    Q_INVOKABLE void setPanelOpen(bool open);
    // The title: with the panel open, closes it and opens the song's
    // details 200 ms later; else opens the panel.
    Q_INVOKABLE void titleTapped();
    Q_INVOKABLE void openArtist();
    Q_INVOKABLE void openAlbum();
    Q_INVOKABLE void openSongInfo();
    // Nothing while the queue is empty, unless `evenWhenEmpty`.
    Q_INVOKABLE void openQueuePanel(bool evenWhenEmpty = false);
    // The current row toggles playback; another pauses, moves there and plays.
    Q_INVOKABLE void playQueueRow(int position);
    // The TV queue's Select: every entry answers (also offline), and the
    // current one is the entry of the current song's row id.
    Q_INVOKABLE void playTvQueueRow(int position);
    // The song information and album pages of a queue entry (empty without
    // one), and its artist's page.
    Q_INVOKABLE QString queueSongInfoLocation(int position) const;
    Q_INVOKABLE QString queueAlbumLocation(int position) const;
    Q_INVOKABLE void openQueueArtist(int position);
    // The same for any song (a suggestion) by its item id and album.
    Q_INVOKABLE QString songInfoLocationOf(const QString& itemId) const;
    Q_INVOKABLE QString albumLocationOf(const QString& album, int year, const QString& albumId) const;
    Q_INVOKABLE void openArtistOf(const QString& itemId);
    Q_INVOKABLE void removeQueueRow(int position);
    // The volume knob was swiped to a page (0 down, 2 up).
    Q_INVOKABLE void changeVolumeByPage(int page);
    // The now-playing panel's buttons: add to a playlist, download or delete
    // the local file, and the song's menu; these two read the song's record
    // by its item id.
    Q_INVOKABLE void openAddToPlaylist();
    Q_INVOKABLE void openDownloadOrDelete();
    Q_INVOKABLE void openPanelSongMenu();
    // The page's More button: the stored song of the row id.
    Q_INVOKABLE void openSongMenu();
    // Where the queue sheet opens: on the current row.
    Q_INVOKABLE double queueOffset(double rowHeight, double viewportHeight, double bottomInset) const;

    // The album page's address for the current song; empty without one.
    QString albumLocation() const;
    // The sleep timer's text while it runs; none while it does not.
    std::optional<QString> sleepTimerSuffix() const;
    const Sources& sources() const { return m_sources; }

Q_SIGNALS:
    void queueChanged();
    void songChanged();
    void timeTextChanged();
    void progressChanged();
    void playingChanged();
    void playModeChanged();
    void panelOpenChanged();
    void selectionBarChanged();

private:
    void readQueue();
    void readSong();
    void readTime();
    // "rewindSeconds" of the personalization settings.
    int rewindSeconds() const;

    Sources m_sources;
    RowListModel<QueueRow>* m_queue;
    std::optional<AudioInfo> m_song;
    // A new song is shown before its player tells a position: until then the
    // old song's position must not stand beside the new title.
    bool m_awaitingPosition = false;
    QString m_timeText;
    QString m_sleepTimerText;
    // The position the bar was last told of, and the last one reported.
    qint64 m_toldPosition = 0;
    qint64 m_seenPosition = 0;
    bool m_hasQueue = false;
    int m_currentIndex = -1;
    int m_playMode = 0;
    bool m_hasPrevious = false;
    bool m_hasNext = false;
    Subscription m_queueEvents;
    Subscription m_sleepTimer;
    Subscription m_songUpdates;
};
