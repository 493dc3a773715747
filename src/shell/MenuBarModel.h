#pragma once

#include "core/Enums.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class Toasts;

// Volume one step up or down, clamped to 0..1 and kept exactly as computed.
double volumeStepUp(double volume);
double volumeStepDown(double volume);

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
    // What the menus act on; every member may be empty (nothing happens).
    struct Actions
    {
        std::function<void()> togglePlayPause;
        std::function<void()> previous;
        std::function<void()> next;
        std::function<double()> volume;
        // Stores and saves the volume and announces the change.
        std::function<void(double)> setVolume;
        // None without a queue.
        std::function<std::optional<PlayMode>()> playMode;
        std::function<void(PlayMode)> setPlayMode;
        std::function<bool()> autoWakeScreen;
        // Stores and saves the setting.
        std::function<void(bool)> setAutoWakeScreen;
        std::function<void()> releaseScreenLock;
        // Flips the current song's favourite mark: none without a song or when
        // the server refused, else whether it is a favourite now.
        std::function<QCoro::Task<std::optional<bool>>()> toggleLikeCurrentSong;
        std::function<void()> quit;
    };

    MenuBarModel(Actions actions, Toasts* toasts, QObject* parent = nullptr);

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

    Actions m_actions;
    Toasts* m_toasts;
};
