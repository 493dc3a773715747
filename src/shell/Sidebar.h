#pragma once

#include "core/Enums.h"
#include "core/EventBus.h"
#include "core/Events.h"
#include "shell/AppViewModels.h"
#include "shell/RowListModel.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class Router;

// The page on top of the stack, as the sidebar sees it: its route name and its
// path and query parameters.
struct CurrentRoute
{
    QString name;
    QMap<QString, QString> arguments;
};

// Follows the page stack through the route events on the bus.
class RouteTracker : public QObject
{
    Q_OBJECT
public:
    explicit RouteTracker(EventBus& bus, QObject* parent = nullptr);
    const std::optional<CurrentRoute>& currentRoute() const { return m_current; }
    static CurrentRoute fromEntry(const RouteEntry& entry);
Q_SIGNALS:
    void changed();

private:
    std::optional<CurrentRoute> m_current;
    Subscription m_routes;
};

// The badge of the download entry: none at 0, the count up to 99, then "99+".
std::optional<QString> downloadBadgeText(int count);

// One row of the sidebar. The label is a text of the catalogue, read in the
// current language, or else a playlist's own name.
struct SidebarRow
{
    QString key;
    QString kind;
    const char* text = nullptr;
    QString name;
    QString icon;
    QString badge;
    bool selected = false;
    int sidebarIndex = -1;
};

// The sidebar's entries: fixed sections, then the current server's playlists.
// It highlights the entry of the page on top and opens pages. A new page on
// top, a playlist more or a new badge changes only the rows it concerns.
class SidebarModel : public RowListModel<SidebarRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application frame")
    Q_PROPERTY(int currentIndex READ sidebarIndexForRoute NOTIFY selectionChanged)
    Q_PROPERTY(bool showAllSongList READ showAllSongList NOTIFY changed)
    // The playlist menu's entries in order, with the roles entryId and label.
    Q_PROPERTY(ListModelBase* playlistMenu READ playlistMenu CONSTANT)
public:
    struct MenuEntry
    {
        QString id;
        QString label;
    };

    // In the order of the role table.
    enum Role { KindRole = Qt::UserRole + 1, LabelRole, BadgeRole, SelectedRole, IconRole, SidebarIndexRole };
    static constexpr int playlistBase = 11;

    // What the sidebar asks of the rest of the program; every member may be empty.
    struct Sources
    {
        // Is there a client of the current server to talk to?
        std::function<bool()> hasClient;
        // The user name of the current server's active credential; none without a server.
        std::function<std::optional<QString>()> activeUser;
        std::function<bool()> showAllSongList;
        std::function<void(bool)> setShowAllSongList;
        // The current server's kind and direct-mode flag; none without a server.
        std::function<std::optional<MusicServerType>()> serverType;
        std::function<bool()> directMode;
        std::function<void()> createPlaylist;
        std::function<void()> importPlaylist;
        // Playlists only, with a new six-character sync id.
        std::function<void()> syncPlaylists;
        // The current server's id; none without a current server.
        std::function<std::optional<QString>()> currentServerId;
        // The clock of the playlists' "Created at" subtitle; the wall clock when empty.
        std::function<QDateTime()> now;
    };

    SidebarModel(RouteTracker& tracker, Router& router, PlaylistsViewModel& playlists,
        DownloadBadgeViewModel& downloads, ServerPresenceViewModel& presence, Sources sources,
        QObject* parent = nullptr);

    QList<std::shared_ptr<LibraryPlaylist>> visiblePlaylists() const;
    int sidebarIndexForRoute() const;
    bool showAllSongList() const { return m_sources.showAllSongList && m_sources.showAllSongList(); }

    Q_INVOKABLE void openSidebarEntry(int index);
    // The gear of "Music Library" and the playlist menu need a server.
    Q_INVOKABLE bool requireClient();
    // The gear: the current server's library settings, or the connect layer without a server.
    Q_INVOKABLE void openLibrarySettings();
    Q_INVOKABLE void toggleShowAllSongList();
    ListModelBase* playlistMenu() const { return m_playlistMenu; }
    // The playlist menu's entries as they stand now.
    QList<MenuEntry> playlistMenuEntries() const;
    Q_INVOKABLE void choosePlaylistMenu(const QString& id);

Q_SIGNALS:
    void changed();
    void selectionChanged();

private:
    void rebuild();
    QList<SidebarRow> sidebarRows() const;
    bool hasClient() const { return m_sources.hasClient && m_sources.hasClient(); }

    RouteTracker& m_tracker;
    Router& m_router;
    PlaylistsViewModel& m_playlists;
    DownloadBadgeViewModel& m_downloads;
    ServerPresenceViewModel& m_presence;
    Sources m_sources;
    QList<std::shared_ptr<LibraryPlaylist>> m_visible;
    RowListModel<MenuEntry>* m_playlistMenu;
};
