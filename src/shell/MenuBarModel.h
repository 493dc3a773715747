#pragma once

#include "core/Enums.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppSettings;
class EventBus;
class Toasts;

// Volume one step up or down, clamped to 0..1 and kept exactly as computed.
double volumeStepUp(double volume);
double volumeStepDown(double volume);

// What the menu bar's commands act on: the players, the screen lock and the
// program itself.
class MenuCommands
{
public:
    virtual ~MenuCommands() = default;

    virtual void togglePlayPause() = 0;
    virtual void previous() = 0;
    virtual void next() = 0;
    // None without a queue.
    virtual std::optional<PlayMode> playMode() const = 0;
    virtual void setPlayMode(PlayMode mode) = 0;
    // Flips the current song's favourite mark: none without a song or when
    // the server refused, else whether it is a favourite now.
    virtual QCoro::Task<std::optional<bool>> toggleLikeCurrentSong() = 0;
    virtual void releaseScreenLock() = 0;
    virtual void quit() = 0;

    // One that does nothing, without a queue or a song.
    static MenuCommands& none();
};

// The texts and actions of the window's menu bar. The marks of the play-mode
// and keep-screen-on entries follow the queue's play mode and the setting.
class MenuBarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application shell")
    Q_PROPERTY(QString sequentialPlayLabel READ sequentialPlayLabel NOTIFY playModeChanged)
    Q_PROPERTY(QString shufflePlayLabel READ shufflePlayLabel NOTIFY playModeChanged)
    Q_PROPERTY(QString singleLoopLabel READ singleLoopLabel NOTIFY playModeChanged)
    Q_PROPERTY(QString keepScreenAutoLabel READ keepScreenAutoLabel NOTIFY keepScreenChanged)
    Q_PROPERTY(QString keepScreenOffLabel READ keepScreenOffLabel NOTIFY keepScreenChanged)
public:
    // The volume and the keep-screen-on choice are the settings' (stored,
    // saved, the volume change announced on the bus); without settings they
    // stay at full volume and Auto.
    MenuBarModel(
        MenuCommands& commands, AppSettings* settings, EventBus* bus, Toasts* toasts, QObject* parent = nullptr);

    Q_INVOKABLE QString text(const QString& id) const;
    // "✓ " before the current mode's name, an ideographic space and a space
    // before the others: sequential, shuffle, single loop.
    QStringList playModeLabels() const;
    // Auto, then Off.
    QStringList keepScreenLabels() const;
    QString sequentialPlayLabel() const { return playModeLabels().at(0); }
    QString shufflePlayLabel() const { return playModeLabels().at(1); }
    QString singleLoopLabel() const { return playModeLabels().at(2); }
    QString keepScreenAutoLabel() const { return keepScreenLabels().at(0); }
    QString keepScreenOffLabel() const { return keepScreenLabels().at(1); }

    Q_INVOKABLE void playPause();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void volumeUp();
    Q_INVOKABLE void volumeDown();
    Q_INVOKABLE void likeSong();
    // 0 all, 1 shuffle, 2 one.
    Q_INVOKABLE void choosePlayMode(int index);
    Q_INVOKABLE void chooseKeepScreen(bool automatic);
    Q_INVOKABLE void quit();
    // Tells the marks again, e.g. after the queue changed.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void playModeChanged();
    void keepScreenChanged();

private:
    QCoro::Task<void> like();
    double volume() const;
    void setVolume(double volume);

    MenuCommands& m_commands;
    AppSettings* m_settings;
    EventBus* m_bus;
    Toasts* m_toasts;
};
