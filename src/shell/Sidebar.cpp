/*
 * Builds the sidebar's rows from a fixed table and the playlists, and turns a chosen row back into
 * a page. Route events on the bus update the tracker's current route; its signal, like those of
 * the playlists and the download badge, makes the model rebuild its rows and its playlist menu.
 * Both directions share one numbering: 0 to 10 are positions in the fixed table, and playlists
 * follow from 11. The visible playlists are cached, and the cache must be refreshed before rows or
 * the selected index are worked out from it.
 */
#include "shell/Sidebar.h"

#include "core/PageInfo.h"
#include "core/RelativeTime.h"
#include "core/Texts.h"
#include "model/ServerConfig.h"
#include "model/ServerCredential.h"
#include "preferences/AppSettings.h"
#include "servers/CurrentServer.h"
#include "servers/ServerKinds.h"
#include "shell/Router.h"

#include <QCoreApplication>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

struct FixedEntry
{
    QString kind;
    // Kept as the untranslated source text; the label role translates it whenever it is read.
    const char* text;
    QString target;
    QString icon;
};

const QList<FixedEntry>& fixedEntries()
{
    // The position in this list is the sidebar index. sidebarIndexForRoute returns these positions
    // as plain numbers and playlistBase equals the length, so adding, removing or moving an entry
    // means changing both. A target with a leading slash is a location, any other target is a song
    // list type, and headers have none.
    static const QList<FixedEntry> entries {
        { u"entry"_s, QT_TRANSLATE_NOOP("SidebarRows", "Suggestion"), u"/"_s, u"✦"_s },
        { u"header"_s, QT_TRANSLATE_NOOP("SidebarRows", "Music Library"), {}, {} },
        { u"entry"_s, QT_TRANSLATE_NOOP("SidebarRows", "Songs"), u"all_music"_s, u"♪"_s },
        { u"entry"_s, QT_TRANSLATE_NOOP("SidebarRows", "Albums"), u"/albums"_s, u"◉"_s },
        { u"entry"_s, QT_TRANSLATE_NOOP("SidebarRows", "Artists"), u"/artists"_s, u"☺"_s },
        { u"entry"_s, QT_TRANSLATE_NOOP("SidebarRows", "Folders"), u"folder"_s, u"▤"_s },
        { u"entry"_s, QT_TRANSLATE_NOOP("SidebarRows", "Genres"), u"/genres"_s, u"◈"_s },
        { u"header"_s, QT_TRANSLATE_NOOP("SidebarRows", "Personal"), {}, {} },
        { u"entry"_s, QT_TRANSLATE_NOOP("SidebarRows", "Favorites"), u"starred_music"_s, u"♥"_s },
        { u"entry"_s, QT_TRANSLATE_NOOP("SidebarRows", "Local"), u"local_music"_s, u"▣"_s },
        { u"badge"_s, QT_TRANSLATE_NOOP("SidebarRows", "Download Manage"), u"/downloads"_s, u"⇩"_s },
    };
    return entries;
}

QString songListTitle(const QString& type)
{
    if (type == u"all_music"_s)
        return QCoreApplication::translate("Sidebar", "Songs");
    if (type == u"folder"_s)
        return QCoreApplication::translate("Sidebar", "Root folder");
    if (type == u"starred_music"_s)
        return QCoreApplication::translate("Sidebar", "Favorite Songs");
    return QCoreApplication::translate("Sidebar", "Local");
}

QString songsLocation(const PageInfo& info)
{
    QUrlQuery query;
    const auto pairs = info.toQuery();
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        query.addQueryItem(it.key(), it.value());
    // Encoded in full, so that a playlist title with spaces or other special characters survives
    // as one query value; fromEntry decodes it again.
    return u"/songs?"_s + query.toString(QUrl::FullyEncoded);
}

} // namespace

// A push makes the pushed route current, a pop the one beneath it. Other events, and a pop with no
// previous route, leave the current route alone, yet changed is emitted for them too.
RouteTracker::RouteTracker(EventBus& bus, QObject* parent)
    : QObject(parent)
    , m_routes(bus.on<RouteChangedEvent>([this](const RouteChangedEvent& event) {
        if (event.type == RouteChangedType::didPush)
            m_current = fromEntry(event.route);
        else if (event.type == RouteChangedType::didPop && event.previousRoute)
            m_current = fromEntry(*event.previousRoute);
        Q_EMIT changed();
    }))
{
}

// Splits a location into arguments: "/songs?type=folder" gives path "/songs" and type "folder".
// The query is read after the path, so a parameter named path would replace it, and of a repeated
// key the last value stays.
CurrentRoute RouteTracker::fromEntry(const RouteEntry& entry)
{
    CurrentRoute route;
    route.name = entry.name;
    const QUrl url(entry.location);
    route.arguments.insert(u"path"_s, url.path());
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        route.arguments.insert(key, value);
    return route;
}

std::optional<QString> downloadBadgeText(int count)
{
    if (count <= 0)
        return std::nullopt;
    if (count > 99)
        return u"99+"_s;
    return QString::number(count);
}

SidebarModel::SidebarModel(RouteTracker& tracker, Router& router, PlaylistsViewModel& playlists,
    DownloadBadgeViewModel& downloads, ServerPresenceViewModel& presence, CurrentServer& server, AppSettings* settings,
    PlaylistMenuActions& playlistMenu, QObject* parent)
    : RowListModel<SidebarRow>(
        {
            { "kind", [](const SidebarRow& row) { return row.kind; } },
            { "label",
                [](const SidebarRow& row) {
                    // A null text means that the row shows its own name, as playlists with a name
                    // do.
                    return row.text ? QCoreApplication::translate("SidebarRows", row.text) : row.name;
                } },
            { "badge", [](const SidebarRow& row) { return row.badge; } },
            { "selected", [](const SidebarRow& row) { return row.selected; } },
            { "icon", [](const SidebarRow& row) { return row.icon; } },
            { "sidebarIndex", [](const SidebarRow& row) { return row.sidebarIndex; } },
        },
        parent)
    , m_tracker(tracker)
    , m_router(router)
    , m_playlists(playlists)
    , m_downloads(downloads)
    , m_presence(presence)
    , m_server(server)
    , m_settings(settings)
    , m_playlistMenuActions(playlistMenu)
    , m_playlistMenu(new RowListModel<MenuEntry>({ { "entryId", [](const MenuEntry& entry) { return entry.id; } },
                                                     { "label", [](const MenuEntry& entry) { return entry.label; } } },
          this))
{
    // The cache comes first: sidebarRows lists the playlists from it and looks up the selected one
    // in it.
    m_visible = visiblePlaylists();
    appendRows(sidebarRows());
    m_playlistMenu->assign(playlistMenuEntries(), [](const MenuEntry& entry) { return entry.id; });
    connect(&m_tracker, &RouteTracker::changed, this, &SidebarModel::rebuild);
    connect(&m_playlists, &PlaylistsViewModel::changed, this, &SidebarModel::rebuild);
    connect(&m_downloads, &DownloadBadgeViewModel::changed, this, &SidebarModel::rebuild);
}

QList<SidebarRow> SidebarModel::sidebarRows() const
{
    QList<SidebarRow> rows;
    const int selected = sidebarIndexForRoute();
    const auto& fixed = fixedEntries();
    for (int i = 0; i < fixed.size(); ++i) {
        const FixedEntry& entry = fixed.at(i);
        SidebarRow row;
        // Keys stay the same from one rebuild to the next, which lets rebuild match old rows with
        // new ones.
        row.key = u"fixed%1"_s.arg(i);
        // The kind "badge" exists only in the table; the row goes out as an "entry" that may carry
        // a badge text.
        row.kind = entry.kind == u"header"_s ? u"header"_s : u"entry"_s;
        row.text = entry.text;
        row.icon = entry.icon;
        if (entry.kind == u"badge"_s)
            row.badge = downloadBadgeText(m_downloads.runningDownloads()).value_or(QString());
        // Section headers select nothing, so a page without an entry highlights none.
        row.selected = entry.kind != u"header"_s && i == selected;
        row.sidebarIndex = i;
        rows.append(row);
    }
    // The expandable "Playlists" row stands between the fixed rows and the playlists.
    SidebarRow header;
    // This row keeps the default sidebar index -1 and is not selectable. It also shifts the
    // playlists: the first one is row 12 of the model but has sidebar index 11.
    header.key = u"playlists"_s;
    header.kind = u"playlists"_s;
    header.text = showAllSongList() ? QT_TRANSLATE_NOOP("SidebarRows", " All Playlists")
                                    : QT_TRANSLATE_NOOP("SidebarRows", " Playlists");
    rows.append(header);
    // Rows past the "Playlists" row carry the sidebar index 11 + j.
    for (int j = 0; j < m_visible.size(); ++j) {
        const LibraryPlaylist& playlist = *m_visible.at(j);
        SidebarRow row;
        row.key = u"playlist:"_s + playlist.id;
        row.kind = u"playlist"_s;
        // A name of blanks only counts as no name and is shown as "Unknown".
        const bool named = !playlist.name.trimmed().isEmpty();
        row.text = named ? nullptr : QT_TRANSLATE_NOOP("SidebarRows", "Unknown");
        row.name = playlist.name;
        row.icon = u"≡"_s;
        row.sidebarIndex = playlistBase + j;
        row.selected = row.sidebarIndex == selected;
        rows.append(row);
    }
    return rows;
}

// With "show all" on, the list passes through unfiltered. Otherwise a playlist stays only if its
// owner equals the active user's name exactly, and without a server the list is empty.
QList<std::shared_ptr<LibraryPlaylist>> SidebarModel::visiblePlaylists() const
{
    if (showAllSongList())
        return m_playlists.playlists();
    const std::optional<QString> user = activeUser();
    QList<std::shared_ptr<LibraryPlaylist>> own;
    if (!user)
        return own;
    for (const auto& playlist : m_playlists.playlists()) {
        if (playlist && playlist->owner == *user)
            own.append(playlist);
    }
    return own;
}

// Maps the page on top to a sidebar index; no route yet counts as the home page. The answer 1
// stands for "no entry": it is the position of a header, which sidebarRows does not select.
// Playlists are looked up in m_visible, so the result is only as fresh as that cache.
int SidebarModel::sidebarIndexForRoute() const
{
    const auto& route = m_tracker.currentRoute();
    if (!route || route->name == u"/"_s)
        return 0;
    if (route->name == u"songs"_s) {
        const QString type = route->arguments.value(u"type"_s);
        if (type == u"all_music"_s)
            return 2;
        if (type == u"folder"_s)
            return 5;
        if (type == u"starred_music"_s)
            return 8;
        if (type == u"local_music"_s)
            return 9;
        if (type == u"song_list"_s) {
            const QString id = route->arguments.value(u"id"_s);
            for (int j = 0; j < m_visible.size(); ++j) {
                if (m_visible.at(j)->id == id)
                    return playlistBase + j;
            }
        }
        // Reached by an unknown song list type and by a playlist that is not among the visible
        // ones, such as another user's while only own playlists show.
        return 1;
    }
    if (route->name == u"albums"_s)
        return 3;
    if (route->name == u"artists"_s)
        return 4;
    if (route->name == u"downloads"_s)
        return 10;
    if (route->name == u"genres"_s)
        return 6;
    return 1;
}

bool SidebarModel::requireClient()
{
    if (hasClient())
        return true;
    m_presence.setShowConnectPage(true);
    return false;
}

void SidebarModel::openLibrarySettings()
{
    const std::shared_ptr<ServerConfig> server = m_server.server();
    if (!server) {
        m_presence.setShowConnectPage(true);
        return;
    }
    m_router.pushNamed(u"librarySettings"_s, { { u"id"_s, server->id } });
}

// Choosing the entry of the page on top does nothing, and this is tested before the server, so the
// connect page does not come up for it. A header has no target and falls through to the playlist
// part, where its negative offset ends the call.
void SidebarModel::openSidebarEntry(int index)
{
    if (index == sidebarIndexForRoute())
        return;
    if (!requireClient())
        return;
    const auto& entries = fixedEntries();
    if (index >= 0 && index < entries.size() && !entries.at(index).target.isEmpty()) {
        const QString target = entries.at(index).target;
        // Home is reached with go, while the other pages are pushed on top of the stack.
        if (target == u"/"_s) {
            m_router.go(target);
        } else if (target.startsWith(u'/')) {
            m_router.push(target);
        } else {
            // A bare type becomes a song list page: index 5 has the target "folder", so the page
            // gets that type and the title "Root folder".
            PageInfo info;
            info.type = target;
            info.pageTitle = songListTitle(target);
            m_router.push(songsLocation(info));
        }
        return;
    }
    // Index 13 is the third visible playlist: 13 - 11 = 2.
    const int j = index - playlistBase;
    if (j < 0 || j >= m_visible.size())
        return;
    const auto& playlist = m_visible.at(j);
    PageInfo info;
    info.type = u"song_list"_s;
    info.pageTitle = playlist->name;
    info.id = playlist->id;
    info.isSmartPlaylist = playlist->rules.has_value();
    const ServerKind* kind = m_server.kind();
    // An unknown server kind is treated as one that dates its playlists; the subtitle still needs
    // a valid creation time.
    if ((!kind || kind->datesPlaylists) && playlist->createTime.isValid()) {
        const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
        info.pageSubTitle = QCoreApplication::translate("Sidebar", "Created at: ")
            + relativeTime(playlist->createTime, now, currentLanguage());
    }
    m_router.push(songsLocation(info));
}

// Without settings the choice stays off, though the rebuild still runs. The rebuild is needed here
// because the settings value itself notifies nobody in this model.
void SidebarModel::toggleShowAllSongList()
{
    if (m_settings)
        m_settings->playerSettings.showAllSongList = !showAllSongList();
    rebuild();
}

// The cache is renewed before the rows that are built from it, and both signals come last, so that
// listeners read the new state. They are emitted even when no row differs.
void SidebarModel::rebuild()
{
    m_visible = visiblePlaylists();
    assign(sidebarRows(), [](const SidebarRow& row) { return row.key; });
    m_playlistMenu->assign(playlistMenuEntries(), [](const MenuEntry& entry) { return entry.id; });
    Q_EMIT changed();
    Q_EMIT selectionChanged();
}

QList<SidebarModel::MenuEntry> SidebarModel::playlistMenuEntries() const
{
    const bool direct = m_server.directMode();
    auto entry = [](const QString& id, const QString& label) { return MenuEntry { id, label }; };
    QList<MenuEntry> entries;
    // Without a server the menu is that of a Subsonic server.
    const ServerKind& record = m_server.kind() ? *m_server.kind() : serverKind(MusicServerType::subsonic);
    if (record.createsPlaylists)
        entries.append(entry(u"create"_s, QCoreApplication::translate("Sidebar", "Create Playlist")));
    // Import is missing only with a current server in direct mode.
    if (!hasClient() || !direct)
        entries.append(entry(u"import"_s, QCoreApplication::translate("Sidebar", "Import Playlist")));
    if (record.listsAllPlaylists) {
        entries.append(entry(u"showAll"_s,
            showAllSongList() ? QCoreApplication::translate("Sidebar", "Show Personal Playlists")
                              : QCoreApplication::translate("Sidebar", "Show All Playlists")));
    }
    entries.append(entry(u"sync"_s, QCoreApplication::translate("Sidebar", "Synchronize playlists data")));
    entries.append(entry(u"reorder"_s, QCoreApplication::translate("Sidebar", "Custom Sorting")));
    return entries;
}

// The ids are those given out by playlistMenuEntries; an unknown id does nothing.
void SidebarModel::choosePlaylistMenu(const QString& id)
{
    if (id == u"create"_s)
        m_playlistMenuActions.createPlaylist();
    else if (id == u"import"_s)
        m_playlistMenuActions.importPlaylist();
    else if (id == u"showAll"_s)
        toggleShowAllSongList();
    else if (id == u"sync"_s)
        m_playlistMenuActions.syncPlaylists();
    else if (id == u"reorder"_s)
        m_router.pushNamed(u"playlistsReorder"_s);
}

bool SidebarModel::showAllSongList() const
{
    return m_settings && m_settings->playerSettings.showAllSongList;
}

// A current server is enough; whether it can be reached is not asked.
bool SidebarModel::hasClient() const
{
    return m_server.server() != nullptr;
}

std::optional<QString> SidebarModel::activeUser() const
{
    const std::shared_ptr<ServerConfig> server = m_server.server();
    if (!server)
        return std::nullopt;
    const std::shared_ptr<ServerCredential> credential = server->activeCredential();
    // Without an active credential, the user name in the server's own configuration counts.
    return credential ? credential->username : server->username;
}

PlaylistMenuActions& PlaylistMenuActions::none()
{
    class Nothing final : public PlaylistMenuActions
    {
    public:
        void createPlaylist() override { }
        void importPlaylist() override { }
        void syncPlaylists() override { }
    };
    // One stateless object serves all callers and lives until the program ends, so a reference to
    // it can be stored freely.
    static Nothing nothing;
    return nothing;
}
