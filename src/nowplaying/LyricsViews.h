#pragma once

#include "core/Subscription.h"
#include "lyrics/LyricLine.h"
#include "lyrics/LyricServices.h"
#include "preferences/TextServiceSettings.h"
#include "shell/RowListModel.h"
#include "shell/UserPrompts.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppSettings;
class CurrentLyricLineTracker;
class EventBus;
class PlayerGlobals;
class QQmlEngine;
class QJSEngine;
struct AudioInfo;
struct PlayableDevice;

// Whether any output other than the local one is connected.
bool isCasting(const QList<PlayableDevice>& devices);
// "0.5s", "-1.0s", "0.0s": the offset in seconds with at least one decimal.
QString lyricOffsetText(int offsetMs);
// The volume bar's label: ceil(fraction x 100) and "%", the hover's fraction
// when it is not 0, else the level's.
QString volumeBarPercent(double levelPx, double hoverPx, double trackLength = 144);
// 0 muted, 1 low, 2 loud (0.5 and up).
int volumeBarIconLevel(double levelPx, double trackLength = 144);

// The lyric side of one window: the current song's timed lines (rebuilt only
// when its lyric text changes), the current lyric line of the tracker, the
// position, the lyric look, the volume and the casting flag. QML reaches it as
// the singleton `Lyrics` of the engine it was installed on.
class LyricsViews : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Lyrics)
    QML_SINGLETON
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY lyricChanged)
    Q_PROPERTY(ListModelBase* lines READ lines CONSTANT)
    Q_PROPERTY(bool hasTimedLines READ hasTimedLines NOTIFY lyricChanged)
    // The two lyric texts joined; shown as plain text when it has no timed line.
    Q_PROPERTY(QString lyricText READ lyricText NOTIFY lyricChanged)
    Q_PROPERTY(bool lyricBlank READ lyricBlank NOTIFY lyricChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(bool hasLine READ hasLine NOTIFY lineChanged)
    Q_PROPERTY(QString lineCurrent READ lineCurrent NOTIFY lineChanged)
    Q_PROPERTY(QString linePrevious READ linePrevious NOTIFY lineChanged)
    // The translation, the next line or the ending text; empty when none.
    Q_PROPERTY(QString lineSecond READ lineSecond NOTIFY lineChanged)
    Q_PROPERTY(bool showTitleInControlBar READ showTitleInControlBar NOTIFY appearanceChanged)
    Q_PROPERTY(double baseSize READ baseSize NOTIFY appearanceChanged)
    // Invalid when unset: the theme's primary colour then.
    Q_PROPERTY(QColor lyricColor READ lyricColor NOTIFY appearanceChanged)
    Q_PROPERTY(bool hasLyricColor READ hasLyricColor NOTIFY appearanceChanged)
    Q_PROPERTY(bool centred READ centred NOTIFY appearanceChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool casting READ casting NOTIFY castingChanged)
public:
    struct Sources
    {
        PlayerGlobals* players = nullptr;
        CurrentLyricLineTracker* tracker = nullptr;
        AppSettings* settings = nullptr;
        EventBus* bus = nullptr;
        // The toasts and the loading of the views and the lyric dialogs.
        UserPrompts& prompts = UserPrompts::none();
        // Where lyrics are searched, saved and confirmed; the library also
        // keeps each song's lyric offset.
        LyricServices lyricServices;
    };

    explicit LyricsViews(Sources sources, QObject* parent = nullptr);
    ~LyricsViews() override;

    void installOn(QQmlEngine& engine);
    static LyricsViews* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    bool hasSong() const { return m_songId.has_value(); }
    ListModelBase* lines() const { return m_lines; }
    const LyricLineModel& model() const { return m_model; }
    bool hasTimedLines() const { return !m_model.isEmpty(); }
    QString lyricText() const { return m_lyricText; }
    bool lyricBlank() const { return m_lyricText.trimmed().isEmpty(); }
    qint64 positionMs() const;
    bool hasLine() const;
    QString lineCurrent() const;
    QString linePrevious() const;
    QString lineSecond() const;
    bool showTitleInControlBar() const;
    double baseSize() const;
    QColor lyricColor() const;
    bool hasLyricColor() const { return lyricColor().isValid(); }
    bool centred() const;
    double volume() const;
    bool casting() const { return m_casting; }
    int modelBuilds() const { return m_builds; }
    // The current song's lyric offset, 0 without a song.
    int songOffsetMs() const;
    const Sources& sources() const { return m_sources; }
    // "text_services" as they are now; their defaults without settings.
    TextServiceSettings textServices() const;
    // The queue's current song as it is now; none without one.
    std::optional<AudioInfo> currentSong() const;
    // Gives the queue entry of that id a new lyric and its split form, and
    // shows it at once when it is the current song.
    void applyLyricToEntry(const QString& entryId, const QString& lyric);

    Q_INVOKABLE void seek(qint64 positionMs);
    // The bar reports the level on release: stored, saved and announced.
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE static QString volumePercent(double levelPx, double hoverPx)
    {
        return volumeBarPercent(levelPx, hoverPx);
    }
    Q_INVOKABLE static int volumeIcon(double levelPx) { return volumeBarIconLevel(levelPx); }

    // Without a current song a failure toast; else asks for the dialog.
    Q_INVOKABLE bool openSwitchLyrics();

    // The adjust operations of the views, on the current song.
    void setSongOffset(int offsetMs);
    void saveSongOffset(int offsetMs);
    void copyShifted(int offsetMs);

Q_SIGNALS:
    void lyricChanged();
    void positionChanged();
    void lineChanged();
    void appearanceChanged();
    void volumeChanged();
    void castingChanged();
    // Another song became current.
    void songChanged();
    void switchLyricsRequested();

private:
    void readEntry();
    void readDevices();
    AudioInfo* currentQueueEntry() const;

    Sources m_sources;
    RowListModel<TimedLyricLine>* m_lines;
    LyricLineModel m_model;
    std::optional<QString> m_songId;
    QString m_lyricText;
    std::optional<QString> m_builtFrom;
    int m_builds = 0;
    bool m_casting = false;
    Subscription m_appearance;
    Subscription m_volume;
};

// One lyrics view's state: its adjust mode and offset (one per now-playing
// screen) and the current line for the position plus the offset, told only
// when that line changes.
class LyricsViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LyricsViews* lyrics READ lyrics WRITE setLyrics NOTIFY lyricsChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool adjustMode READ adjustMode WRITE setAdjustMode NOTIFY adjustChanged)
    Q_PROPERTY(int offsetMs READ offsetMs NOTIFY adjustChanged)
    Q_PROPERTY(QString offsetText READ offsetText NOTIFY adjustChanged)
public:
    explicit LyricsViewModel(QObject* parent = nullptr);

    LyricsViews* lyrics() const { return m_lyrics; }
    void setLyrics(LyricsViews* lyrics);
    int currentIndex() const { return m_currentIndex; }
    bool adjustMode() const { return m_adjustMode; }
    void setAdjustMode(bool on);
    int offsetMs() const { return m_offsetMs; }
    QString offsetText() const { return lyricOffsetText(m_offsetMs); }
    // The position the lines are shown at: the player's plus the offset, not below 0.
    qint64 displayPositionMs() const;

    Q_INVOKABLE void earlier() { moveOffset(m_offsetMs - 500); }
    Q_INVOKABLE void later() { moveOffset(m_offsetMs + 500); }
    Q_INVOKABLE void reset() { moveOffset(0); }
    Q_INVOKABLE void save();
    Q_INVOKABLE void copyShifted();
    // The picked line's moment in the song: its start less the offset.
    Q_INVOKABLE qint64 targetMs(int index) const;
    Q_INVOKABLE QString targetText(int index) const;
    Q_INVOKABLE void playLine(int index);

Q_SIGNALS:
    void lyricsChanged();
    void currentIndexChanged();
    void adjustChanged();

private:
    void moveOffset(int offsetMs);
    void follow();

    QPointer<LyricsViews> m_lyrics;
    QList<QMetaObject::Connection> m_connections;
    int m_currentIndex = -1;
    bool m_adjustMode = false;
    int m_offsetMs = 0;
};
