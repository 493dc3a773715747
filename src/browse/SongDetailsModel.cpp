/*
 * Drives the page of one song: loads it, turns it into sections of rows and answers taps. The
 * setters, componentComplete and the C++ constructor all lead to start(), which launches the first
 * load when its conditions hold. A result goes into m_song and is announced with changed, whose
 * handler here rebuilds the section list, so code that alters m_song must emit that signal.
 * Loading and refreshing may outlast the page: they work on copied services and check a guarded
 * pointer before touching members after a wait.
 */
#include "browse/SongDetailsModel.h"

#include <QCoreApplication>

#include "core/EventBus.h"
#include "core/Events.h"
#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "model/ServerConfig.h"
#include "preferences/AppSettings.h"
#include "shell/RouteTable.h"
#include "shell/ViewerLayout.h"

using namespace Qt::StringLiterals;

namespace {

// The list belongs to the given parent. QML reads the values by these role names, so renaming one
// breaks the delegates that use it.
SectionListModel<QString, SongDetailsRow>* makeDetailSections(QObject* parent)
{
    return new SectionListModel<QString, SongDetailsRow>(
        { { "title", [](const QString& title) { return title; } } },
        {
            { "key", [](const SongDetailsRow& r) { return r.key; } },
            { "label", [](const SongDetailsRow& r) { return r.label; } },
            { "value", [](const SongDetailsRow& r) { return r.value; } },
            { "icon", [](const SongDetailsRow& r) { return r.icon; } },
            { "tappable", [](const SongDetailsRow& r) { return r.tappable; } },
        },
        [](const SongDetailsRow& r) { return r.key; }, parent);
}

} // namespace

// m_complete starts false here because QML sets the properties after construction; start() then
// holds back until componentComplete. The other constructor keeps the default of true.
SongDetailsModel::SongDetailsModel(QObject* parent)
    : QObject(parent)
    , m_complete(false)
    , m_sectionList(makeDetailSections(this))
{
    followChanges();
}

SongDetailsModel::SongDetailsModel(SongDetailsServices services, std::optional<QString> songId, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_given(true)
    , m_songId(std::move(songId))
    , m_sectionList(makeDetailSections(this))
{
    // Connected before the load starts, so that a result arriving without any wait still reaches
    // the section list.
    followChanges();
    start();
}

// The sections follow the song and the server it came from.
void SongDetailsModel::followChanges()
{
    connect(this, &SongDetailsModel::changed, this, [this] {
        QList<SectionListModel<QString, SongDetailsRow>::Section> shown;
        for (SongDetailsSection& section : sections())
            shown.append({ section.title, std::move(section.rows) });
        m_sectionList->setSections(std::move(shown));
    });
}

void SongDetailsModel::setLists(SongLists* lists)
{
    if (m_lists == lists)
        return;
    m_lists = lists;
    // The services are copied when the lists are set. Setting null lists keeps the services taken
    // earlier.
    if (lists)
        m_services = lists->services().details;
    Q_EMIT changed();
    start();
}

void SongDetailsModel::setSongIdValue(const QVariant& id)
{
    std::optional<QString> value;
    // Undefined or null from QML means no id, while an empty string counts as an id.
    if (id.isValid() && !id.isNull())
        value = id.toString();
    if (value == m_songId)
        return;
    m_songId = value;
    Q_EMIT changed();
    start();
}

void SongDetailsModel::componentComplete()
{
    m_complete = true;
    start();
}

// Once, when the page has what it needs.
void SongDetailsModel::start()
{
    // QML gives no fixed order for setting lists and songId, so each setter calls here and this
    // test decides. Either the lists or the services from C++ must be there.
    if (!m_complete || m_started || (!m_lists && !m_given))
        return;
    m_started = true;
    startTask(this, loadSongDetails(), u"加载歌曲详情失败："_s);
}

MusicServerType SongDetailsModel::serverType() const
{
    const std::shared_ptr<ServerConfig> server = m_services.server->server();
    // Without a current server the sections still need a kind to be built for, and subsonic is
    // taken.
    return server ? server->serverType : MusicServerType::subsonic;
}

CustomApiSettings SongDetailsModel::customApi() const
{
    return m_services.settings ? m_services.settings->customApiSettings : CustomApiSettings::groupAbsent();
}

QList<SongDetailsSection> SongDetailsModel::sections() const
{
    return songDetailsSections(m_song, serverType());
}

bool SongDetailsModel::detailSiteOffered() const
{
    const CustomApiSettings api = customApi();
    // Needs a loaded song, a configured address and a path to put in it; openDetailSite relies on
    // this before it reads m_song.
    return m_song && !api.songDetailUrl.value_or(QString()).isEmpty() && !m_song->path.value_or(QString()).isEmpty();
}

QCoro::Task<void> SongDetailsModel::loadSongDetails()
{
    QPointer<SongDetailsModel> self(this);
    if (!m_songId)
        co_return;
    // A copy in the coroutine stays usable when the page is gone. It holds plain pointers, so the
    // services themselves must outlive the task.
    const SongDetailsServices services = m_services;
    std::optional<LibrarySong> song = co_await services.sources->fetchSongDetail(*m_songId, false);
    if (!self)
        co_return;
    m_song = song;
    Q_EMIT changed();
    // Saved lyrics are the user's (or an earlier search's): they are never
    // searched over, so only a song without any lyric text is looked up.
    const bool noLyrics = song && song->lyric.value_or(QString()).isEmpty()
        && !(song->localSongInfo && song->localSongInfo->savedLyrics);
    if (!noLyrics)
        co_return;
    // No check of self follows this wait on purpose of nothing in the model being used: lyrics
    // found after the page closed are still saved, from local values alone.
    const std::optional<QString> found = co_await services.sources->findLyrics(*song);
    if (!found || found->isEmpty())
        co_return;
    // Starting from the existing info keeps its other fields, such as the cached file's path, when
    // the whole record is saved.
    LocalSongInfo info = song->localSongInfo.value_or(LocalSongInfo {});
    info.id = song->rowId;
    info.savedLyrics = *found;
    co_await services.sources->saveLocalSongInfo(info);
    // A refresh may have replaced or changed the song during the two waits, so the info is written
    // only onto a song with the same row id.
    if (!self || !m_song || m_song->rowId != song->rowId)
        co_return;
    m_song->localSongInfo = info;
    Q_EMIT changed();
}

QCoro::Task<void> SongDetailsModel::refreshSongDetails()
{
    QPointer<SongDetailsModel> self(this);
    if (!m_songId)
        co_return;
    const SongDetailsServices services = m_services;
    // Offline, or without a client, the page loads as it does at first; the cover and the event
    // below follow in both cases.
    const bool online = services.connectivity->networkUsable() && services.server->client();
    if (!online) {
        co_await loadSongDetails();
    } else {
        services.prompts->showLoading();
        std::optional<LibrarySong> found;
        // The exception is kept until the loading prompt is dismissed and only then thrown on;
        // otherwise a failed request would leave the prompt open.
        std::exception_ptr failure;
        try {
            // The refresh asks the server whatever the mode: the library may be stale.
            found = co_await services.sources->fetchSongDetail(*m_songId, true);
        } catch (...) {
            failure = std::current_exception();
        }
        services.prompts->dismissLoading();
        if (failure)
            std::rethrow_exception(failure);
        if (!self)
            co_return;
        // The song shown before stays when the server does not know it any more.
        if (!found) {
            services.prompts->showFailureToast(QCoreApplication::translate("SongDetailsModel", "Not Found"));
            co_return;
        }
        m_song = found;
        Q_EMIT changed();
    }
    // The offline branch comes here without a check of its own, and its load may have found no
    // song.
    if (!self || !m_song)
        co_return;
    services.sources->refreshCover(*m_song);
    if (services.bus) {
        SongUpdatedEvent event;
        // The event gets its own copy, so later changes to m_song do not reach the listeners.
        event.song = std::make_shared<LibrarySong>(*m_song);
        services.bus->fire(std::move(event));
    }
}

void SongDetailsModel::refresh()
{
    startTask(this, refreshSongDetails(), u"刷新歌曲详情失败："_s);
}

void SongDetailsModel::openDetailSite()
{
    if (!detailSiteOffered())
        return;
    const CustomApiSettings api = customApi();
    const std::optional<QUrl> url = songDetailSiteUrl(api.songDetailUrl.value_or(QString()),
        api.songDetailPathRegex.value_or(QString()), m_song->path.value_or(QString()));
    if (!url) {
        logWarning(u"链接跳转失败：不是 http 或 https 地址"_s);
        return;
    }
    // The query holds the song's file path and is kept out of the log.
    logInfo(u"跳转链接："_s + url->toDisplayString(QUrl::RemoveQuery));
    if (!m_services.sources->openDetailSite(*url))
        logWarning(u"链接跳转失败："_s + url->toDisplayString(QUrl::RemoveQuery));
}

void SongDetailsModel::tapRow(const QString& key)
{
    if (!m_song)
        return;
    // The rows are built afresh from m_song, so a tap is judged by the same tappable rule that the
    // page shows, for example no tap on lyrics when there are none.
    for (const SongDetailsSection& section : sections()) {
        for (const SongDetailsRow& row : section.rows) {
            if (row.key != key)
                continue;
            if (!row.tappable)
                return;
            if (key == u"title"_s)
                copyTextToClipboard(m_song->title, *m_services.prompts);
            else if (key == u"album"_s)
                m_services.navigation->push(songAlbumLocation(*m_song));
            else if (key == u"albumArtist"_s)
                m_services.sources->openArtistOfSong(m_song->id);
            else if (key == u"lyrics"_s)
                m_services.navigation->push(buildLocation(u"/lyrics_info"_s, { { u"id"_s, m_song->id } }));
            return;
        }
    }
}
