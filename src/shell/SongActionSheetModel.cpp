/*
 * Works out what the menu of one song shows and carries out the entry that was picked. The rows
 * are derived from m_song and from live questions to SongActions, and changed() rebuilds both row
 * models. Event subscriptions begin only when the object is complete and has its actions. Slower
 * work runs in static coroutines that hold QPointers and copies instead of `this`, because the
 * sheet or the actions may be gone by the time an awaited panel or save returns.
 */
#include "shell/SongActionSheetModel.h"

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/PageInfo.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "servers/ServerKinds.h"
#include "shell/RouteTable.h"
#include "shell/SongActions.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// An unknown server type counts as not out of ten, so ratings are then taken as whole stars.
bool isOutOfTen(std::optional<MusicServerType> type)
{
    return type && serverKind(*type).maxRating == 10.0;
}

QString joinedNames(const QStringList& names)
{
    return names.join(u'/');
}

QString songsLocation(const LibrarySong& song)
{
    PageInfo info;
    info.type = u"album"_s;
    info.pageTitle = song.album;
    info.pageSubTitle
        = QCoreApplication::translate("SongActionSheetModel", "year: ") + QString::number(song.year.value_or(1970));
    info.id = song.albumId;
    info.isSmartPlaylist = false;
    // The QMap would give its keys in alphabetical order; the list below fixes the order in which
    // they appear in the location.
    const QMap<QString, QString> query = info.toQuery();
    QList<std::pair<QString, QString>> pairs;
    for (const QString& key : { u"type"_s, u"pageTitle"_s, u"pageSubTitle"_s, u"id"_s, u"isSmartPlaylist"_s })
        pairs.append({ key, query.value(key) });
    return buildLocation(u"/songs"_s, pairs);
}

// Shows a panel whose result nobody reads.
QCoro::Task<void> showView(QPointer<SongActions> actions, QString view, QVariantMap properties, bool asDialog)
{
    if (!actions)
        co_return;
    co_await actions->showPanel(std::move(view), std::move(properties), asDialog);
}

} // namespace

// For QML, which sets the properties after construction: m_complete starts false here, so start()
// holds back until componentComplete().
SongActionSheetModel::SongActionSheetModel(QObject* parent)
    : QObject(parent)
    , m_complete(false)
{
    makeRows();
}

// m_complete keeps its default of true, so start() subscribes at once. The song is set before
// makeRows(), so the first rows already describe it.
SongActionSheetModel::SongActionSheetModel(SongActions* actions, LibrarySong song, bool showRemove, QObject* parent)
    : QObject(parent)
    , m_actions(actions)
    , m_song(std::move(song))
    , m_showRemove(showRemove)
{
    makeRows();
    start();
}

void SongActionSheetModel::makeRows()
{
    const QList<RowListModel<Entry>::Role> roles {
        { "key", [](const Entry& entry) { return entry.key; } },
        { "label", [](const Entry& entry) { return entry.label; } },
        { "icon", [](const Entry& entry) { return entry.icon; } },
        { "entryEnabled", [](const Entry& entry) { return entry.enabled; } },
    };
    m_entryRows = new RowListModel<Entry>(roles, this);
    m_linkRows = new RowListModel<Entry>(roles, this);
    // Filled once by hand, since the connection below only reacts to later changes.
    refreshRows();
    // Every change of the song, the sleep timer or the sheet's settings.
    connect(this, &SongActionSheetModel::changed, this, &SongActionSheetModel::refreshRows);
}

void SongActionSheetModel::refreshRows()
{
    auto key = [](const Entry& entry) { return entry.key; };
    m_entryRows->assign(entryList(), key);
    m_linkRows->assign(linkList(), key);
}

SongActionSheetModel::~SongActionSheetModel() = default;

void SongActionSheetModel::setActions(SongActions* actions)
{
    if (m_actions == actions)
        return;
    m_actions = actions;
    // The subscriptions follow the actions' bus.
    m_songUpdates = Subscription();
    m_timerUpdates = Subscription();
    // Without this reset start() would return early and the sheet would hear nothing from the new
    // actions' bus. With null actions it stays unsubscribed until others are set.
    m_started = false;
    start();
    Q_EMIT changed();
}

void SongActionSheetModel::setSongValue(const QVariant& song)
{
    // A value that holds no LibrarySong, such as undefined from QML, leaves the present song in
    // place.
    if (!song.canConvert<LibrarySong>())
        return;
    m_song = song.value<LibrarySong>();
    Q_EMIT changed();
}

void SongActionSheetModel::setShowRemove(bool show)
{
    if (m_showRemove == show)
        return;
    m_showRemove = show;
    Q_EMIT changed();
}

void SongActionSheetModel::componentComplete()
{
    m_complete = true;
    start();
}

// Called from each place that may supply the last missing condition; m_started keeps repeated
// calls from subscribing twice.
void SongActionSheetModel::start()
{
    if (m_started || !m_complete || !m_actions)
        return;
    m_started = true;
    QPointer<SongActionSheetModel> self(this);
    m_songUpdates = m_actions->eventBus().on<SongUpdatedEvent>([self](const SongUpdatedEvent& event) {
        if (!self)
            return;
        // An event may carry one song, a list, or both. The list is searched only when the single
        // song is absent or is a different one, and the first match there is taken.
        if (event.song && event.song->id == self->m_song.id) {
            self->m_song = *event.song;
        } else if (event.songs) {
            for (const auto& song : *event.songs) {
                if (song && song->id == self->m_song.id) {
                    self->m_song = *song;
                    break;
                }
            }
        }
        // Emitted even when the event concerned another song, so the entries that depend on the
        // actions' present state are worked out again too.
        Q_EMIT self->changed();
    });
    // The song is untouched here; the signal makes entryList() read the timer's label again.
    m_timerUpdates = m_actions->eventBus().on<SleepTimerChangedEvent>([self](const SleepTimerChangedEvent&) {
        if (self)
            Q_EMIT self->changed();
    });
}

bool SongActionSheetModel::ratedOutOfTen() const
{
    return m_actions && isOutOfTen(m_actions->currentServerType());
}

QString SongActionSheetModel::subtitle() const
{
    const QString artists = joinedNames(m_song.artists);
    if (!artists.isEmpty() && !m_song.album.isEmpty())
        return artists + u" - "_s + m_song.album;
    return artists.isEmpty() ? m_song.album : artists;
}

bool SongActionSheetModel::showRating() const
{
    const auto type = m_actions ? m_actions->currentServerType() : std::nullopt;
    return type && serverKind(*type).showsRating;
}

bool SongActionSheetModel::halfStars() const
{
    return showRating() && ratedOutOfTen();
}

// Turns the stored rating into stars: on a ten-point server 7 becomes 3.5, elsewhere 4 stays 4.
// rate() does the reverse.
double SongActionSheetModel::stars() const
{
    return ratedOutOfTen() ? m_song.rating / 2.0 : double(m_song.rating);
}

QStringList SongActionSheetModel::coverSource() const
{
    const QString artistText = joinedNames(m_song.albumArtists.isEmpty() ? m_song.artists : m_song.albumArtists);
    return { m_song.albumId, m_song.coverArtId.value_or(QString()), m_song.album, artistText };
}

QList<SongActionSheetModel::Entry> SongActionSheetModel::entryList() const
{
    QList<Entry> list;
    const auto current = m_actions ? m_actions->currentEntryId() : std::nullopt;
    // The song that is already current can't be queued after itself, so the entry stays visible
    // but disabled. Queue entries are identified by the row id, not by the song id.
    list.append({ u"playNext"_s, QCoreApplication::translate("SongActionSheetModel", "Play Next"), u"⇥"_s,
        !(current && *current == m_song.rowId) });
    const auto type = m_actions ? m_actions->currentServerType() : std::nullopt;
    // Offered only for a song with no plays on a server kind that supports the mark; once
    // markPlayed() has raised the count, the entry disappears.
    if (type && serverKind(*type).marksPlayed && m_song.playCount == 0)
        list.append({ u"played"_s, QCoreApplication::translate("SongActionSheetModel", "Played"), u"✓"_s });
    list.append({ u"add"_s, QCoreApplication::translate("SongActionSheetModel", "Add"), u"+"_s });
    if (m_showRemove)
        list.append({ u"remove"_s, QCoreApplication::translate("SongActionSheetModel", "Remove"), u"−"_s });
    // Hidden once a cached file path is known. Local info without such a path, as playNext()
    // creates it, still leaves the download on offer.
    if (!m_song.localSongInfo || !m_song.localSongInfo->cachedFilePath)
        list.append({ u"download"_s, QCoreApplication::translate("SongActionSheetModel", "Download"), u"↓"_s });
    list.append({ u"deleteFile"_s, QCoreApplication::translate("SongActionSheetModel", "Delete File"), u"✕"_s });
    // The remaining time is asked for only while the timer runs, and then replaces the label, for
    // example "01:05" instead of "Timer".
    const auto clock
        = m_actions && m_actions->sleepTimerRunning() ? m_actions->sleepTimerRemainingClock() : std::nullopt;
    list.append({ u"timer"_s, clock ? *clock : QCoreApplication::translate("SongActionSheetModel", "Timer"), u"◷"_s });
    list.append({ u"speed"_s, QCoreApplication::translate("SongActionSheetModel", "Speed"), u"≫"_s });
    return list;
}

QStringList SongActionSheetModel::entryKeys() const
{
    QStringList keys;
    for (const Entry& entry : entryList())
        keys.append(entry.key);
    return keys;
}

QList<SongActionSheetModel::Entry> SongActionSheetModel::linkList()
{
    return {
        { u"artist"_s, QCoreApplication::translate("SongActionSheetModel", "Artist"), u"♪"_s },
        { u"album"_s, QCoreApplication::translate("SongActionSheetModel", "Album"), u"◉"_s },
        { u"info"_s, QCoreApplication::translate("SongActionSheetModel", "Info"), u"ℹ"_s },
    };
}

void SongActionSheetModel::trigger(const QString& key)
{
    SongActions* actions = m_actions;
    if (!actions)
        return;
    QPointer<SongActionSheetModel> self(this);
    QPointer<SongActions> guard(actions);

    // The three links are handled before the check below because entryList() doesn't contain them
    // and they would be turned away as hidden.
    if (key == u"artist"_s) {
        startTask(nullptr, actions->hidePanel(std::nullopt));
        actions->openArtistOfSong(m_song.id);
        return;
    }
    if (key == u"album"_s) {
        startTask(nullptr, openPage(guard, songsLocation(m_song)));
        return;
    }
    if (key == u"info"_s) {
        startTask(nullptr, openPage(guard, buildLocation(u"/song_info"_s, { { u"id"_s, m_song.id } })));
        return;
    }

    // The entry is looked up in a freshly built list, so a key whose entry has meanwhile vanished
    // or been disabled does nothing.
    bool shown = false;
    for (const Entry& entry : entryList()) {
        if (entry.key == key)
            shown = entry.enabled;
    }
    if (!shown)
        return;

    const QVariantList oneSong { QVariant::fromValue(m_song) };
    if (key == u"playNext"_s) {
        startTask(nullptr, playNext(self, guard, m_song));
    } else if (key == u"played"_s) {
        startTask(nullptr, markPlayed(self, guard, m_song));
    } else if (key == u"add"_s) {
        startTask(
            nullptr, showView(guard, u"AddToPlaylistSheet"_s, { { u"songIds"_s, QStringList { m_song.id } } }, false));
    } else if (key == u"remove"_s) {
        // Nothing is removed here: the panel closes with this value as its result, which leaves
        // the removal to whoever reads it.
        startTask(nullptr, actions->hidePanel(QVariant::fromValue(PopupMenuType::removeFromSongList)));
    } else if (key == u"download"_s) {
        startTask(nullptr, showView(guard, u"DownloadSettingsDialog"_s, { { u"songs"_s, oneSong } }, false));
    } else if (key == u"deleteFile"_s) {
        startTask(nullptr, showView(guard, u"DeleteLocalFilesDialog"_s, { { u"songs"_s, oneSong } }, true));
    } else if (key == u"timer"_s) {
        startTask(nullptr, sleepTimer(guard));
    } else if (key == u"speed"_s) {
        startTask(nullptr, showView(guard, u"PlaybackSpeedDialog"_s, {}, false));
    }
}

void SongActionSheetModel::toggleFavourite()
{
    // Asks for the opposite of the present state but doesn't alter m_song, so the heart changes
    // only when a new song value arrives, for example through SongUpdatedEvent.
    if (m_actions)
        m_actions->toggleFavourite(!m_song.starred.has_value(), { m_song.id });
}

// Shows the new rating before the server has answered and keeps the old one for saveRating() to
// restore. While m_saving is set further ratings are ignored, so two saves from this sheet can't
// overlap.
void SongActionSheetModel::rate(double stars)
{
    if (!m_actions || m_saving || !showRating())
        return;
    const int oldRating = m_song.rating;
    const int factor = ratedOutOfTen() ? 2 : 1;
    m_saving = true;
    // On a ten-point server 3.5 stars are stored as 7; on others the factor is 1 and a fraction is
    // cut off, so 3.5 becomes 3.
    m_song.rating = static_cast<int>(std::trunc(stars * factor));
    Q_EMIT changed();
    startTask(nullptr, saveRating(QPointer(this), m_actions, m_song.id, m_song.rating, oldRating));
}

QCoro::Task<void> SongActionSheetModel::saveRating(
    QPointer<SongActionSheetModel> self, QPointer<SongActions> actions, QString songId, int rating, int oldRating)
{
    if (!actions)
        co_return;
    const RatingSaveResult result = co_await actions->saveRating(songId, rating);
    if (!self)
        co_return;
    // A refused rating falls back to the old value; an accepted one is replaced by the reloaded
    // song if there is one.
    if (!result.accepted)
        self->m_song.rating = oldRating;
    else if (result.song)
        self->m_song = *result.song;
    // A rating the server took stays shown even when the reload finds nothing.
    self->m_saving = false;
    Q_EMIT self->changed();
}

// Moves the song rather than duplicating it: its first queue entry is taken out, then it is
// inserted behind the current one. The song is a copy, so a change of the sheet's song meanwhile
// doesn't affect what is queued.
QCoro::Task<void> SongActionSheetModel::playNext(
    QPointer<SongActionSheetModel> self, QPointer<SongActions> actions, LibrarySong song)
{
    if (!actions)
        co_return;
    startTask(nullptr, actions->hidePanel(std::nullopt));
    const QList<AudioInfo> queue = actions->queueSongs();
    for (int position = 0; position < queue.size(); ++position) {
        if (queue.at(position).id == song.rowId) {
            actions->removeFromQueue(position);
            break;
        }
    }
    // A song without local info gets a minimal record under its row id, saved before the song is
    // converted for the queue.
    if (!song.localSongInfo) {
        LocalSongInfo info;
        info.id = song.rowId;
        song.localSongInfo = info;
        co_await actions->saveLocalSongInfo(info);
        if (!actions)
            co_return;
        // The sheet may show another song after the wait, or have received local info of its own;
        // in both cases its value is kept.
        if (self && self->m_song.id == song.id && !self->m_song.localSongInfo)
            self->m_song.localSongInfo = info;
    }
    // Read only now because the removal and the wait above can both shift the current position.
    // With the current song at 3, the new entry goes to 4.
    const std::optional<int> current = actions->queuePosition();
    actions->insertIntoQueue(current ? *current + 1 : 1, songFromDbRow(song));
    actions->showSuccessToast(QCoreApplication::translate("SongActionSheetModel", "Operation successful"));
}

// Needs a current client; without one neither the server nor the local row is touched.
QCoro::Task<void> SongActionSheetModel::markPlayed(
    QPointer<SongActionSheetModel> self, QPointer<SongActions> actions, LibrarySong song)
{
    if (!actions || !actions->currentClient())
        co_return;
    // One timestamp serves both the scrobble and the stored play time, so the two agree.
    const qint64 now = actions->nowMs();
    actions->scrobble(song.id, now);
    song.lastPlayTime = QDateTime::fromMSecsSinceEpoch(now);
    song.playCount += 1;
    co_await actions->updateSongRow(song);
    if (!actions)
        co_return;
    // Only the two play fields are copied, and only if the sheet still shows this song, so its
    // other values survive the wait.
    if (self && self->m_song.id == song.id) {
        self->m_song.lastPlayTime = song.lastPlayTime;
        self->m_song.playCount = song.playCount;
        Q_EMIT self->changed();
    }
    // Tells the other listeners on the bus about the new play count; this sheet, if still
    // subscribed, receives it as well.
    SongUpdatedEvent event;
    event.song = std::make_shared<LibrarySong>(song);
    actions->eventBus().fire(std::move(event));
    actions->showSuccessToast(QCoreApplication::translate("SongActionSheetModel", "Operation successful"));
    co_await actions->hidePanel(std::nullopt);
}

QCoro::Task<void> SongActionSheetModel::sleepTimer(QPointer<SongActions> actions)
{
    if (!actions)
        co_return;
    // An idle timer leads to the panel for setting one; a running one leads to the question
    // whether to cancel it.
    if (!actions->sleepTimerRunning()) {
        QVariantMap panel { { u"confirmWithToast"_s, true } };
        co_await actions->showPanel(u"SleepTimerPanel"_s, std::move(panel), false);
        co_return;
    }
    QVariantMap question {
        { u"text"_s, QCoreApplication::translate("SongActionSheetModel", "Is counting, do you want to cancel?") },
        { u"confirmText"_s, QCoreApplication::translate("SongActionSheetModel", "Yes") },
        { u"cancelText"_s, QCoreApplication::translate("SongActionSheetModel", "No") },
        { u"confirmColor"_s, QColor(0xE5, 0x39, 0x35) },
        { u"confirmTextColor"_s, QColor(Qt::white) },
        { u"showCancel"_s, true },
    };
    const std::optional<QVariant> answer = co_await actions->showPanel(u"ConfirmQuestion"_s, std::move(question), true);
    // Closing the question without an answer counts as a no, and the timer goes on.
    if (!actions || !answer || !answer->toBool())
        co_return;
    actions->cancelSleepTimer();
    actions->showSuccessToast(QCoreApplication::translate("SongActionSheetModel", "Cancel Timer"));
}

QCoro::Task<void> SongActionSheetModel::openPage(QPointer<SongActions> actions, QString location)
{
    if (!actions)
        co_return;
    actions->closeNowPlayingPanel();
    // The route is pushed only after the sheet's panel has closed, and the actions are checked
    // again because they may have gone during that wait.
    co_await actions->hidePanel(std::nullopt);
    if (actions)
        actions->pushRoute(location);
}
