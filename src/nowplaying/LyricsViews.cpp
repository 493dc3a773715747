/*
 * Feeds the lyric screens of one window: LyricsViews turns the current song's lyric text into
 * timed lines and passes on position, volume, casting and look, while LyricsViewModel adds one
 * view's offset and current line. Player signals and bus events lead to readEntry, readDevices or
 * a plain signal, after which QML rereads the properties. The queue's entry is the shared state:
 * offset and lyric edits are written there, and readEntry prefers its lyric to the announced one.
 * Call installOn before QML first uses the singleton, as create otherwise makes an instance
 * without sources.
 */
#include "nowplaying/LyricsViews.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "library/repository/LibraryRepository.h"
#include "model/Lrc.h"
#include "nowplaying/NowPlayingRules.h"
#include "playback/CurrentLyricLine.h"
#include "playback/Player.h"
#include "playback/PlayerGlobals.h"
#include "preferences/AppSettings.h"
#include "shell/ViewerLayout.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

// The engine's dynamic property that installOn writes and create reads; both have to use the same
// name.
const char* const engineProperty = "tolvaneLyricsViews";

} // namespace

bool isCasting(const QList<PlayableDevice>& devices)
{
    for (const PlayableDevice& device : devices) {
        // A connected local output does not count as casting, nor does a remote device that is
        // listed but not connected.
        if (device.type != PlayerType::local && device.state == ConnectingState::connected)
            return true;
    }
    return false;
}

QString lyricOffsetText(int offsetMs)
{
    // QString::number writes a point whatever the locale, so the test for ".0" below holds. 500
    // becomes "0.500", loses two zeros and gives "0.5s"; 0 stops at "0.0s"; 1250 gives "1.25s".
    QString text = QString::number(offsetMs / 1000.0, 'f', 3);
    // At least one decimal, no trailing zeros beyond it.
    while (text.endsWith(u'0') && !text.endsWith(u".0"_s))
        text.chop(1);
    return text + u's';
}

// trackLength must not be 0, as it divides. On a track of 144 a level of 72 gives 50%, and a level
// of 1 is about 0.69 percent and shows as 1%, so a faint level does not read as 0%.
QString volumeBarPercent(double levelPx, double hoverPx, double trackLength)
{
    // In doubles 0.07 * 100 is 7.000000000000001, which a bare ceil would show as 8%; rounding at
    // six decimals first brings it back to 7.
    const double fraction = (hoverPx != 0 ? hoverPx : levelPx) / trackLength;
    // A level that is a whole percent in exact terms must not round up by its binary error.
    const double percent = std::ceil(std::round(fraction * 100 * 1e6) / 1e6);
    return QString::number(qint64(percent)) + u'%';
}

int volumeBarIconLevel(double levelPx, double trackLength)
{
    // On a track of 144 a level of 0 gives 0, 71 gives 1, and 72, exactly half, gives 2.
    const double fraction = levelPx / trackLength;
    if (fraction <= 0)
        return 0;
    return fraction >= 0.5 ? 2 : 1;
}

LyricsViews::LyricsViews(Sources sources, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_lines(new RowListModel<TimedLyricLine>(
          {
              { "startMs", [](const TimedLyricLine& l) { return QVariant::fromValue(l.startMs); } },
              { "text", [](const TimedLyricLine& l) { return l.text; } },
              { "translation", [](const TimedLyricLine& l) { return l.translation; } },
          },
          this))
{
    // Each source pointer may be null; its signals are then left out and the getters return their
    // defaults.
    if (PlayerGlobals* players = m_sources.players) {
        const PlaybackState* state = &players->state();
        connect(state, &PlaybackState::currentEntryChanged, this, &LyricsViews::readEntry);
        connect(state, &PlaybackState::positionChanged, this, &LyricsViews::positionChanged);
        connect(state, &PlaybackState::devicesChanged, this, &LyricsViews::readDevices);
        connect(state, &PlaybackState::volumeChanged, this, &LyricsViews::volumeChanged);
    }
    if (m_sources.tracker)
        connect(m_sources.tracker, &CurrentLyricLineTracker::lyricLineChanged, this, &LyricsViews::lineChanged);
    if (EventBus* bus = m_sources.bus) {
        // The theme group holds the lyric's size, colour and centring, the personalization group
        // the title switch of the control bar; other groups do not touch the look.
        m_appearance = bus->on<SettingsChangedEvent>([this](const SettingsChangedEvent& event) {
            if (event.group == ThemeSettings::key || event.group == PersonalizationSettings::key)
                Q_EMIT appearanceChanged();
        });
        // volume() reads the settings, so a change announced on the bus only has to make QML read
        // it again.
        m_volume = bus->on<VolumeChangedEvent>([this](const VolumeChangedEvent&) { Q_EMIT volumeChanged(); });
    }
    // The signals tell only of later changes, so these two reads pick up the song and the devices
    // that are already there.
    readEntry();
    readDevices();
}

LyricsViews::~LyricsViews() = default;

void LyricsViews::installOn(QQmlEngine& engine)
{
    // Stored as a QObject pointer, the type create asks for when it reads the property back.
    engine.setProperty(engineProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

LyricsViews* LyricsViews::create(QQmlEngine* engine, QJSEngine*)
{
    if (engine) {
        if (auto* installed = qobject_cast<LyricsViews*>(engine->property(engineProperty).value<QObject*>())) {
            // The engine would otherwise take ownership of the object returned here and delete it,
            // though its owner is on the C++ side.
            QQmlEngine::setObjectOwnership(installed, QQmlEngine::CppOwnership);
            return installed;
        }
    }
    return new LyricsViews(Sources {});
}

// Runs at start, for each announced entry and after applyLyricToEntry. The joined text and the
// song's id are compared separately: other text rebuilds the lines, another id sends songChanged.
void LyricsViews::readEntry()
{
    std::optional<AudioInfo> entry
        = m_sources.players ? m_sources.players->state().currentEntry() : std::optional<AudioInfo> {};
    // The queue's own entry carries a lyric changed since it was announced.
    if (const AudioInfo* queued = currentQueueEntry(); entry && queued && queued->id == entry->id) {
        // entry is a copy, so this changes only what is shown here and leaves the playback state
        // as it is.
        entry->lyric = queued->lyric;
        entry->parsedLyrics = queued->parsedLyrics;
    }
    const std::optional<QString> songId = entry ? std::optional(entry->id) : std::nullopt;
    // Compared before m_songId is overwritten. Going from a song to none, or back, counts as a new
    // song too.
    const bool newSong = songId != m_songId;
    m_songId = songId;
    QString main = entry ? entry->mainLyric() : QString();
    QString translation = entry ? entry->extraLyric() : QString();
    const QString joined = main + u'\n' + translation;
    // m_builtFrom starts without a value, so the first call builds even when there is no song and
    // the joined text is just the line break.
    if (!m_builtFrom || *m_builtFrom != joined) {
        m_builtFrom = joined;
        // Taken before the "No lyrics" texts are put in, so lyricBlank still finds only white
        // space for a song without lyrics.
        m_lyricText = joined;
        // Untimed stand-ins give no lines: a song without lyrics shows the empty state.
        const QString noLyrics = QCoreApplication::translate("LyricsViews", "No lyrics");
        if (main.isEmpty())
            main = noLyrics;
        if (translation.isEmpty())
            translation = noLyrics;
        const bool ignoreEmpty = !m_sources.settings || m_sources.settings->themeSettings.ignoreEmptyLine;
        m_model = LyricLineModel::build(main, translation, ignoreEmpty);
        ++m_builds;
        m_lines->clear();
        m_lines->appendRows(m_model.lines());
        Q_EMIT lyricChanged();
    } else if (newSong) {
        // Two songs can have the same text, for instance when neither has lyrics. hasSong also
        // notifies through lyricChanged, so the signal is needed although the lines stay.
        Q_EMIT lyricChanged();
    }
    // Sent last, when the new lines are in place: LyricsViewModel answers by reading the new
    // song's offset and picking the line again.
    if (newSong)
        Q_EMIT songChanged();
}

void LyricsViews::readDevices()
{
    const bool casting = m_sources.players && isCasting(m_sources.players->state().devices());
    // Lets castingChanged out only when the answer flips, not on each device update.
    if (casting == m_casting)
        return;
    m_casting = casting;
    Q_EMIT castingChanged();
}

qint64 LyricsViews::positionMs() const
{
    return m_sources.players ? m_sources.players->state().positionMs() : 0;
}

bool LyricsViews::hasLine() const
{
    return m_sources.tracker && m_sources.tracker->hasLine();
}

QString LyricsViews::lineCurrent() const
{
    // hasLine also covers a missing tracker, so it has to be asked before line() is dereferenced;
    // an absent text becomes an empty string.
    return hasLine() ? m_sources.tracker->line()->current.value_or(QString()) : QString();
}

QString LyricsViews::linePrevious() const
{
    return hasLine() ? m_sources.tracker->line()->previous.value_or(QString()) : QString();
}

QString LyricsViews::lineSecond() const
{
    return hasLine() ? m_sources.tracker->line()->next.value_or(QString()) : QString();
}

bool LyricsViews::showTitleInControlBar() const
{
    return m_sources.settings && m_sources.settings->personalizationSettings.showTitleInControlBar;
}

double LyricsViews::baseSize() const
{
    return m_sources.settings ? m_sources.settings->themeSettings.playingLyricTextSize : 16.0;
}

QColor LyricsViews::lyricColor() const
{
    // An invalid colour stands for unset, which is what hasLyricColor tests.
    if (!m_sources.settings || !m_sources.settings->themeSettings.playingLyricColor)
        return {};
    // fromRgba keeps the alpha of the stored value, where fromRgb would make the colour opaque.
    return QColor::fromRgba(*m_sources.settings->themeSettings.playingLyricColor);
}

bool LyricsViews::centred() const
{
    return !m_sources.settings || m_sources.settings->themeSettings.playingLyricCenter;
}

double LyricsViews::volume() const
{
    return m_sources.settings ? m_sources.settings->playerSettings.volume : 1.0;
}

void LyricsViews::seek(qint64 positionMs)
{
    Player* player = m_sources.players ? m_sources.players->currentPlayer() : nullptr;
    if (!player)
        return;
    // A line's start less a positive offset can lie before the song begins, so negative positions
    // become 0.
    startTask(player, player->seek(milliseconds(std::max<qint64>(0, positionMs))), u"歌词跳转失败："_s);
}

void LyricsViews::setVolume(double volume)
{
    AppSettings* settings = m_sources.settings;
    if (!settings)
        return;
    // Stored before anyone is told, because listeners that call volume() read it from the
    // settings.
    settings->playerSettings.volume = qBound(0.0, volume, 1.0);
    logInfo(u"音量调整为："_s + QString::number(settings->playerSettings.volume));
    settings->savePlayerSettings();
    if (m_sources.bus)
        m_sources.bus->fire(VolumeChangedEvent {});
    // Needed when there is no bus; with one, the constructor's subscription turns the event into
    // the same signal.
    Q_EMIT volumeChanged();
}

bool LyricsViews::openSwitchLyrics()
{
    if (!currentQueueEntry()) {
        m_sources.prompts.showFailureToast(QCoreApplication::translate("LyricsViews", "Current song does not exist"));
        return false;
    }
    Q_EMIT switchLyricsRequested();
    return true;
}

std::optional<AudioInfo> LyricsViews::currentSong() const
{
    const AudioInfo* entry = currentQueueEntry();
    return entry ? std::optional(*entry) : std::nullopt;
}

void LyricsViews::applyLyricToEntry(const QString& entryId, const QString& lyric)
{
    if (!m_sources.players)
        return;
    std::optional<PlayQueue>& queue = m_sources.players->queueController().queue();
    if (!queue)
        return;
    const bool ignoreEmpty = !m_sources.settings || m_sources.settings->themeSettings.ignoreEmptyLine;
    const SplitLyric split = splitLrcTranslation(lyric, ignoreEmpty);
    // The search does not stop at the first match, since a song may stand in the queue more than
    // once. The readEntry at the end rebuilds the lines only if the current song's text changed.
    for (AudioInfo& entry : queue->songs) {
        if (entry.id != entryId)
            continue;
        entry.lyric = lyric;
        entry.parsedLyrics = std::pair<QString, QString> { split.main, split.translation };
    }
    // The views read the queue's entry; announcing the entry again would
    // count as a new song for the sleep timer and the play reporter.
    readEntry();
}

// Points into the queue's own list, so writes through it change the queue. Callers use it at once
// and do not keep it, because a change to the list can invalidate it. Null without players, a
// queue or a current index inside the list.
AudioInfo* LyricsViews::currentQueueEntry() const
{
    if (!m_sources.players)
        return nullptr;
    std::optional<PlayQueue>& queue = m_sources.players->queueController().queue();
    if (!queue)
        return nullptr;
    const std::optional<int> index = queueCurrentSongIndex(*queue);
    if (!index || *index < 0 || *index >= queue->songs.size())
        return nullptr;
    return &queue->songs[*index];
}

int LyricsViews::songOffsetMs() const
{
    const AudioInfo* entry = currentQueueEntry();
    return entry ? entry->lyricOffset : 0;
}

void LyricsViews::setSongOffset(int offsetMs)
{
    // Changes only the entry in the queue; saveSongOffset writes the lasting value.
    if (AudioInfo* entry = currentQueueEntry())
        entry->lyricOffset = offsetMs;
}

void LyricsViews::saveSongOffset(int offsetMs)
{
    const AudioInfo* entry = currentQueueEntry();
    LibraryRepository* repository = m_sources.lyricServices.repository();
    // Written to the song's local row; the write finishes also when the views go.
    if (entry && repository)
        startTask(nullptr, repository->saveLyricOffset(entry->id, offsetMs), u"保存歌词偏移失败："_s);
}

void LyricsViews::copyShifted(int offsetMs)
{
    const AudioInfo* entry = currentQueueEntry();
    // A missing or blank lyric ends here and leaves the clipboard as it was.
    if (!entry || !entry->lyric || entry->lyric->trimmed().isEmpty())
        return;
    copyTextToClipboard(shiftLrcTags(*entry->lyric, offsetMs), m_sources.prompts);
}

TextServiceSettings LyricsViews::textServices() const
{
    return m_sources.settings ? m_sources.settings->textServiceSettings : TextServiceSettings::groupAbsent();
}

LyricsViewModel::LyricsViewModel(QObject* parent)
    : QObject(parent)
{
}

void LyricsViewModel::setLyrics(LyricsViews* lyrics)
{
    if (m_lyrics == lyrics)
        return;
    // Cut before the pointer changes, so that a LyricsViews no longer shown cannot move this
    // view's line.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_lyrics = lyrics;
    if (lyrics) {
        m_offsetMs = lyrics->songOffsetMs();
        m_connections.append(connect(lyrics, &LyricsViews::positionChanged, this, &LyricsViewModel::follow));
        m_connections.append(connect(lyrics, &LyricsViews::lyricChanged, this, &LyricsViewModel::follow));
        // Runs only for the object m_lyrics points at, as setLyrics cuts the connection before
        // switching. The offset belongs to the song, so the line is picked again once it is read.
        m_connections.append(connect(lyrics, &LyricsViews::songChanged, this, [this] {
            m_offsetMs = m_lyrics->songOffsetMs();
            Q_EMIT adjustChanged();
            follow();
        }));
    }
    Q_EMIT lyricsChanged();
    Q_EMIT adjustChanged();
    follow();
}

void LyricsViewModel::setAdjustMode(bool on)
{
    if (m_adjustMode == on)
        return;
    m_adjustMode = on;
    Q_EMIT adjustChanged();
}

qint64 LyricsViewModel::displayPositionMs() const
{
    const qint64 position = m_lyrics ? m_lyrics->positionMs() : 0;
    // At position 10000 an offset of -500 shows the lines as at 9500; at position 200 the sum
    // would be -300 and becomes 0.
    return std::max<qint64>(0, position + m_offsetMs);
}

void LyricsViewModel::follow()
{
    // -1 means no current line, as without a LyricsViews or with a lyric that has no timed lines.
    const int index = m_lyrics && m_lyrics->hasTimedLines() ? m_lyrics->model().currentIndex(displayPositionMs()) : -1;
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    Q_EMIT currentIndexChanged();
}

void LyricsViewModel::moveOffset(int offsetMs)
{
    m_offsetMs = offsetMs;
    // Each step goes to the queue's entry at once, so a view set up later reads it through
    // songOffsetMs; only save passes it on to the library.
    if (m_lyrics)
        m_lyrics->setSongOffset(offsetMs);
    Q_EMIT adjustChanged();
    follow();
}

void LyricsViewModel::save()
{
    setAdjustMode(false);
    if (m_lyrics)
        m_lyrics->saveSongOffset(m_offsetMs);
}

void LyricsViewModel::copyShifted()
{
    setAdjustMode(false);
    if (m_lyrics)
        m_lyrics->copyShifted(m_offsetMs);
}

qint64 LyricsViewModel::targetMs(int index) const
{
    if (!m_lyrics || index < 0 || index >= m_lyrics->model().size())
        return 0;
    // Reverses displayPositionMs: a line starting at 12000 with an offset of 500 gives 11500, and
    // at that position the display is at 12000 again. A start of 200 gives -300, which seek raises
    // to 0.
    return m_lyrics->model().lines().at(index).startMs - m_offsetMs;
}

QString LyricsViewModel::targetText(int index) const
{
    return songClockText(milliseconds(targetMs(index)));
}

void LyricsViewModel::playLine(int index)
{
    // Checked here as well, since targetMs answers 0 for an index outside the lines and seeking
    // there would restart the song.
    if (!m_lyrics || index < 0 || index >= m_lyrics->model().size())
        return;
    const qint64 target = targetMs(index);
    logDebug(u"从歌词视图调整进度至 "_s + QString::number(target));
    m_lyrics->seek(target);
}
