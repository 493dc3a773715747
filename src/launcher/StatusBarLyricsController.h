#pragma once

#include "launcher/StatusBarControlView.h"
#include "launcher/SystemStatusBar.h"
#include "platform/MethodChannel.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

// The launcher's end of the status-bar channel: owns the status item and its
// content view, carries out the application's calls (show with a width and a
// button list, update the lyric line, hide) and turns clicks on the playback
// buttons into "playControl" calls to the application.
class StatusBarLyricsController : public QObject
{
    Q_OBJECT
public:
    // A burst of width changes (a dragged slider) re-creates the item once,
    // this long after the last of them.
    static constexpr int widthSettleMs = 150;

    explicit StatusBarLyricsController(SystemStatusBar& statusBar, QObject* parent = nullptr);
    ~StatusBarLyricsController() override;

    // Opens the channel on the engine's messenger and installs the handler.
    void setUp(MethodMessenger& messenger);
    void handleStatusBarCall(const MethodCall& call, MethodReply reply);
    void applyStatusItems(std::optional<QStringList> buttons, std::optional<double> width);
    void sendPlayControl(const QString& name);

    StatusItem* statusItem() const { return m_statusItem.get(); }
    StatusBarControlView* statusBarView() const { return m_statusBarView.get(); }
    double statusItemWidth() const { return m_statusItemWidth; }
    bool recreatePending() const { return m_widthSettle.isActive(); }

    // What the application button does; the launcher host sets it.
    std::function<void()> appButtonAction;

Q_SIGNALS:
    // The item was created, replaced or removed.
    void statusItemChanged();

private:
    void showItem();
    void removeItem();

    SystemStatusBar& m_statusBar;
    std::unique_ptr<StatusItem> m_statusItem;
    std::unique_ptr<StatusBarControlView> m_statusBarView;
    std::optional<MethodChannel> m_statusBarChannel;
    double m_statusItemWidth = 300.0;
    QTimer m_widthSettle;
};
