#pragma once

#include "platform/MethodChannel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class AppSettings;

// The channel between the application and the launcher's menu-bar status item.
inline const QString statusBarChannelName = QStringLiteral("cn.qelmor.tolvane/statusbar");

// The current queue song as the status item needs it.
struct StatusBarSong
{
    QString id;
    QString title;
    QString artist;
    QString itemId;
    bool favourite = false;
    // Title and artist in one line, as the song is named everywhere.
    QString titleArtist;
};

// The playback and the window as the status item shows and commands them.
class StatusBarPlayback
{
public:
    virtual ~StatusBarPlayback() = default;

    virtual bool hasPlayer() const = 0;
    // The current player exists and plays.
    virtual bool playing() const = 0;
    virtual void togglePlayPause() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    virtual std::optional<StatusBarSong> currentSong() const = 0;
    // Sets or clears the favourite mark of these server item ids; true when the server took it.
    virtual QCoro::Task<bool> setFavourite(bool favourite, QStringList itemIds) = 0;
    virtual void setWindowTitle(const QString& title) = 0;

    // No player, no song, and no window.
    static StatusBarPlayback& none();
};

// What the status-bar bridge reads and commands in the rest of the program.
// Without settings the item stays off.
struct StatusBarContext
{
    StatusBarPlayback& playback = StatusBarPlayback::none();
    // "enableStatusBarLyric" and "macStatusBarWidth" of the player settings.
    const AppSettings* settings = nullptr;
};

// The application's end of the status-bar channel: shows, updates and hides
// the launcher's status item, keeps the window title in step with playback and
// carries out the playback buttons clicked on the item. One per process, made
// during the start-up.
class StatusBarChannelHandler : public QObject
{
    Q_OBJECT
public:
    StatusBarChannelHandler(MethodMessenger& messenger, StatusBarContext context, QObject* parent = nullptr);
    ~StatusBarChannelHandler() override;

    void registerStatusBarChannel();
    // Each is sent without waiting; an error answer is logged.
    void showStatusBarItems(std::optional<QStringList> buttons, std::optional<double> width);
    void updateStatusBarLyric(const QString& text);
    void hideStatusBarItems();
    QCoro::Task<void> toggleCurrentFavourite();
    // Run at the end of every publication of the playback state.
    void syncTitleAndStatusBar();
    QStringList buildStatusBarButtons() const;
    // The start-up's part: the channel, then the item with the stored width when on.
    void start();

    const std::optional<QString>& lastStatusBarSongId() const { return m_lastSongId; }

private:
    // "enableStatusBarLyric" of the player settings.
    bool enabled() const;
    void handleCall(const MethodCall& call, MethodReply reply);
    void playControl(const QString& type);
    void send(const QString& method, QVariant arguments, QString failurePrefix);

    MethodChannel m_channel;
    StatusBarContext m_context;
    std::optional<QString> m_lastSongId;
};
