#pragma once

#include "core/EventBus.h"
#include "core/Events.h"
#include "library/LibraryRows.h"
#include "lyrics/UpdateCheck.h"
#include "shell/RowListModel.h"
#include "shell/SimilarSongsViewModel.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

// The application-wide view models the frame provides. Each lives from its
// first lookup until the frame goes; what it listens to ends with it.

// Holds no state: pages that change appearance settings notify it, and views
// drawn with those settings connect to `changed` and redraw.
class ThemeViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application frame")
public:
    using QObject::QObject;
    Q_INVOKABLE void notify() { Q_EMIT changed(); }
Q_SIGNALS:
    void changed();
};

class NowPlayingViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application frame")
    Q_PROPERTY(bool hasSong READ hasSong NOTIFY changed)
    Q_PROPERTY(QString currentOutputDevice READ currentOutputDeviceName NOTIFY changed)
    // The output devices' names, with the role name.
    Q_PROPERTY(ListModelBase* outputDevices READ outputDeviceRows CONSTANT)
public:
    explicit NowPlayingViewModel(EventBus& bus, QObject* parent = nullptr);
    bool hasSong() const { return m_currentSong != nullptr; }
    std::shared_ptr<LibrarySong> currentSong() const { return m_currentSong; }
    const std::optional<AudioOutputDevice>& currentOutputDevice() const { return m_currentOutputDevice; }
    const std::optional<QList<AudioOutputDevice>>& outputDevices() const { return m_outputDevices; }
    QString currentOutputDeviceName() const { return m_currentOutputDevice ? m_currentOutputDevice->name : QString(); }
    QStringList outputDeviceNames() const;
    ListModelBase* outputDeviceRows() const { return m_outputDeviceRows; }
    // Each audio-information event of the player brings the current song.
    void setCurrentSong(std::shared_ptr<LibrarySong> song);
Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<LibrarySong> m_currentSong;
    std::optional<AudioOutputDevice> m_currentOutputDevice;
    std::optional<QList<AudioOutputDevice>> m_outputDevices;
    RowListModel<QString>* m_outputDeviceRows;
    Subscription m_device;
    Subscription m_devices;
};

class DownloadBadgeViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application frame")
    Q_PROPERTY(int runningDownloads READ runningDownloads NOTIFY changed)
public:
    explicit DownloadBadgeViewModel(EventBus& bus, QObject* parent = nullptr);
    int runningDownloads() const { return m_runningDownloads; }
    void apply(const BackgroundTaskEvent& event);
Q_SIGNALS:
    void changed();

private:
    int m_runningDownloads = 0;
    Subscription m_tasks;
};

class ServerPresenceViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application frame")
    Q_PROPERTY(bool showConnectPage READ showConnectPage WRITE setShowConnectPage NOTIFY changed)
    Q_PROPERTY(bool canCancel READ canCancel WRITE setCanCancel NOTIFY changed)
    // What went wrong in the last connection check of the current server, in
    // the user's language; empty while it answers.
    Q_PROPERTY(QString serverProblem READ serverProblem NOTIFY changed)
public:
    // True at creation when the registry holds no server.
    explicit ServerPresenceViewModel(bool noServers, QObject* parent = nullptr);
    bool showConnectPage() const { return m_showConnectPage; }
    bool canCancel() const { return m_canCancel; }
    // Closing the page also ends a relogin it was opened for.
    void setShowConnectPage(bool show);
    void setCanCancel(bool can);
    // Opened from inside the application to add a server: it offers Cancel.
    Q_INVOKABLE void openConnectPage();
    QString serverProblem() const { return m_serverProblem; }
    void setServerProblem(const QString& text);
    // The page opens for the server whose credential the server refused: its
    // kind, address and user name are filled in, and it offers Cancel.
    void openRelogin(const QString& serverId);
    // The server the open page logs in again, or empty.
    QString reloginServerId() const { return m_reloginServerId; }
Q_SIGNALS:
    void changed();

private:
    bool m_showConnectPage;
    bool m_canCancel = false;
    QString m_serverProblem;
    QString m_reloginServerId;
};

class ScreenLayoutViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application frame")
    Q_PROPERTY(bool landscape READ isLandscape NOTIFY changed)
    Q_PROPERTY(bool isWide READ isWide NOTIFY changed)
public:
    using QObject::QObject;
    bool isLandscape() const { return m_landscape; }
    bool isWide() const { return m_wide; }
    // The layout's largest width and height after it was laid out; notifies
    // only when the orientation or the wide flag changed.
    Q_INVOKABLE void reportSize(double width, double height);
Q_SIGNALS:
    void changed();

private:
    bool m_landscape = false;
    bool m_wide = false;
};

class QuoteViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application frame")
    Q_PROPERTY(QString quote READ quoteText NOTIFY changed)
    Q_PROPERTY(bool hasQuote READ hasQuote NOTIFY changed)
public:
    // Fetches a quote of the categories; none on failure.
    using Fetcher = std::function<QCoro::Task<std::optional<QString>>(QStringList categories)>;
    // `categories` reads "hitokotoForList" of the custom content settings.
    QuoteViewModel(EventBus& bus, std::function<std::optional<QStringList>()> categories, Fetcher fetcher,
        QObject* parent = nullptr);
    const std::optional<QString>& quote() const { return m_quote; }
    QString quoteText() const { return m_quote.value_or(QString()); }
    bool hasQuote() const { return m_quote.has_value(); }
    void reload();
Q_SIGNALS:
    void changed();

private:
    void setQuote(std::optional<QString> quote);

    std::function<std::optional<QStringList>()> m_categories;
    Fetcher m_fetcher;
    std::optional<QString> m_quote;
    Subscription m_settings;
};

class PlaylistsViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application frame")
    Q_PROPERTY(int count READ count NOTIFY changed)
public:
    // Fills the list in the local order; none leaves it as it is.
    using Loader = std::function<QCoro::Task<QList<std::shared_ptr<LibraryPlaylist>>>()>;
    PlaylistsViewModel(EventBus& bus, Loader loader, QObject* parent = nullptr);
    int count() const { return static_cast<int>(m_playlists.size()); }
    const QList<std::shared_ptr<LibraryPlaylist>>& playlists() const { return m_playlists; }
    void loadPlaylists();
    void reset();
    // A new order (or list) from the playlist operations.
    void replacePlaylists(QList<std::shared_ptr<LibraryPlaylist>> playlists);
    void apply(const PlaylistChangedEvent& event);
Q_SIGNALS:
    void changed();

private:
    Loader m_loader;
    QList<std::shared_ptr<LibraryPlaylist>> m_playlists;
    Subscription m_tasks;
    Subscription m_changes;
};

class PlayingStateViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application frame")
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
public:
    explicit PlayingStateViewModel(bool playingNow, QObject* parent = nullptr);
    bool isPlaying() const { return m_isPlaying; }
    // Each playing-state event of the player.
    void setPlaying(bool playing);
Q_SIGNALS:
    void changed();

private:
    bool m_isPlaying;
};
