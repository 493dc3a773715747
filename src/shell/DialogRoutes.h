#pragma once

#include "shell/OverlayPanelViewModel.h"
#include "shell/RowListModel.h"
#include "shell/Scheduler.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// The second way to show a dialog: as a route above the page, over a barrier
// of black at half opacity. A tap on the barrier closes the top dialog with no
// result; a dialog closes itself with `pop`, which completes the route's future.
class DialogRoutes : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell")
    // One row per open dialog, bottom first, with the roles url, properties and serial.
    Q_PROPERTY(ListModelBase* entries READ entries CONSTANT)
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
public:
    static constexpr int transitionMs = 300;

    struct Entry
    {
        QUrl url;
        QVariantMap properties;
        int serial;
        std::shared_ptr<PanelResult> result;
    };

    explicit DialogRoutes(QObject* parent = nullptr);
    ~DialogRoutes() override;

    ListModelBase* entries() const { return m_entries; }
    const QList<Entry>& openDialogs() const { return m_entries->rows(); }
    int depth() const { return m_entries->count(); }

    // Pushes the page; resolves with the value it pops with, none for the barrier.
    QCoro::Task<std::optional<QVariant>> pushDialogRoute(QUrl page, QVariantMap properties = {});
    // Closes the top dialog with a result (undefined or null: none).
    Q_INVOKABLE void pop(const QVariant& result = {});
    // The barrier tap.
    Q_INVOKABLE void dismiss() { pop(); }

    // The playlist-name question: the text as typed, never empty, or none.
    QCoro::Task<std::optional<QString>> askText(QString title, QString initialText, QString hint);
    // The countdown before playback resumes at start: true when it ran out.
    QCoro::Task<bool> askAutoPlay();

    // The card of both dialogs: 400 wide, or the window less 48 on each side
    // when that is narrower.
    Q_INVOKABLE static double cardWidth(double windowWidth);
    // Confirm needs at least one character; blanks count.
    Q_INVOKABLE static bool acceptsText(const QString& text) { return !text.isEmpty(); }

Q_SIGNALS:
    void depthChanged();

private:
    RowListModel<Entry>* m_entries;
    int m_nextSerial = 1;
};

// The auto-play question's count: 3, then a tick a second; at 0 it is done
// with true. Cancel ends it with no result and stops the timer.
class AutoPlayCountdown : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY secondsLeftChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    static constexpr int startSeconds = 3;
    static constexpr int tickMs = 1000;

    explicit AutoPlayCountdown(QObject* parent = nullptr);
    explicit AutoPlayCountdown(Scheduler& scheduler, QObject* parent = nullptr);
    ~AutoPlayCountdown() override;

    int secondsLeft() const { return m_secondsLeft; }
    bool running() const { return m_timer != 0; }
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void secondsLeftChanged();
    void runningChanged();
    // The count reached 0.
    void elapsed();

private:
    void start();
    void tick();

    std::unique_ptr<Scheduler> m_ownScheduler;
    Scheduler& m_scheduler;
    int m_secondsLeft = startSeconds;
    quint64 m_timer = 0;
};
