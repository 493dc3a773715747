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

class AppSettings;
class CurrentServer;
class Router;

// What the playlist menu's entries start; the program's playlist operations
// stand behind it.
class PlaylistMenuActions
{
public:
    virtual ~PlaylistMenuActions() = default;

    virtual void createPlaylist() = 0;
    virtual void importPlaylist() = 0;
    // Playlists only, with a new sync id.
    virtual void syncPlaylists() = 0;

    // One that does nothing.
    static PlaylistMenuActions& none();
};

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

    // The entries follow the current server (its kind, direct mode and active
    // user) and the "show all playlists" choice of the player settings; without
    // settings only the user's own playlists show.
    SidebarModel(RouteTracker& tracker, Router& router, PlaylistsViewModel& playlists,
        DownloadBadgeViewModel& downloads, ServerPresenceViewModel& presence, CurrentServer& server,
        AppSettings* settings, PlaylistMenuActions& playlistMenu, QObject* parent = nullptr);

    // The clock of the playlists' "Created at" subtitle; the wall clock until set.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    QList<std::shared_ptr<LibraryPlaylist>> visiblePlaylists() const;
    int sidebarIndexForRoute() const;
    bool showAllSongList() const;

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
    // Is there a current server to talk to?
    bool hasClient() const;
    // The user name of the current server's active credential; none without a server.
    std::optional<QString> activeUser() const;

    RouteTracker& m_tracker;
    Router& m_router;
    PlaylistsViewModel& m_playlists;
    DownloadBadgeViewModel& m_downloads;
    ServerPresenceViewModel& m_presence;
    CurrentServer& m_server;
    AppSettings* m_settings;
    PlaylistMenuActions& m_playlistMenuActions;
    std::function<QDateTime()> m_now;
    QList<std::shared_ptr<LibraryPlaylist>> m_visible;
    RowListModel<MenuEntry>* m_playlistMenu;
};
