#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

// Completes once with an optional value; the waiting side holds it shared, so
// either side may go first.
class PanelResult : public QObject
{
    Q_OBJECT
public:
    bool isCompleted() const { return m_completed; }
    const std::optional<QVariant>& value() const { return m_value; }
    // Only the first completion counts.
    void complete(std::optional<QVariant> value);
    QCoro::Task<std::optional<QVariant>> wait();

Q_SIGNALS:
    void completed();

private:
    std::optional<QVariant> m_value;
    bool m_completed = false;
};

// The one overlay panel over the window: dialogs, sheets and menus. A caller
// hands in the panel's view and gets a future of its result; the host never
// reads the view. Every change takes effect after the 200 ms switch, and a panel
// replaced by a newer one resolves with no result.
class OverlayPanelViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once by the application frame")
    Q_PROPERTY(bool isPresent READ isPresent NOTIFY changed)
    Q_PROPERTY(bool isShowing READ isShowing NOTIFY changed)
    Q_PROPERTY(bool asDialog READ asDialog NOTIFY changed)
    Q_PROPERTY(QQmlComponent* contentComponent READ contentComponent NOTIFY changed)
    Q_PROPERTY(QUrl contentUrl READ contentUrl NOTIFY changed)
    Q_PROPERTY(QVariantMap contentProperties READ contentProperties NOTIFY changed)
    // Bumps whenever the content is replaced, so the layer rebuilds its view.
    Q_PROPERTY(int contentSerial READ contentSerial NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds switchTime { 200 };
    // Sheet drags: released faster than this (pixels a second) towards the edge, or
    // pulled further than the distance, the panel closes.
    static constexpr double dismissVelocity = 500.0;
    static constexpr double dismissDistance = 100.0;

    // What the layer shows: a component or a QML file, with initial properties.
    struct Content
    {
        QPointer<QQmlComponent> component;
        QUrl url;
        QVariantMap properties;
        bool isEmpty() const { return component.isNull() && url.isEmpty(); }
    };

    explicit OverlayPanelViewModel(QObject* parent = nullptr);
    ~OverlayPanelViewModel() override;

    bool isPresent() const { return m_isPresent; }
    bool isShowing() const { return m_isShowing; }
    bool asDialog() const { return m_asDialog; }
    bool hasContent() const { return !m_content.isEmpty(); }
    QQmlComponent* contentComponent() const { return m_content.component; }
    QUrl contentUrl() const { return m_content.url; }
    QVariantMap contentProperties() const { return m_content.properties; }
    int contentSerial() const { return m_contentSerial; }

    // Shows the view, replacing a panel on screen; resolves with the result the
    // panel is closed with, or none (barrier tap, drag, replacement).
    QCoro::Task<std::optional<QVariant>> showPanel(Content content, bool asDialog = false);
    // Closes the panel with the result and removes it after the switch time.
    QCoro::Task<void> hidePanel(std::optional<QVariant> result = std::nullopt);
    // Hides the panel and completes the pending result, without removing it.
    void completePanel(std::optional<QVariant> result = std::nullopt);

    // For QML: resolves with the result, undefined for none.
    Q_INVOKABLE QCoro::QmlTask show(
        QQmlComponent* component, bool asDialog = false, const QVariantMap& properties = {});
    Q_INVOKABLE QCoro::QmlTask showUrl(const QUrl& url, bool asDialog = false, const QVariantMap& properties = {});
    // Closes with a result; `close()` closes without one (barrier taps, drags, Cancel).
    Q_INVOKABLE void hide(const QVariant& result);
    Q_INVOKABLE void close();

    // The layer's decisions, made here so they can be tested without a window.
    // The centred dialog form is used for dialogs in a window that is not portrait.
    Q_INVOKABLE static bool useDialogForm(bool asDialog, double width, double height);
    // A drag moves the panel only towards its edge and back to its rest position.
    Q_INVOKABLE static double draggedOffset(double offset, double delta);
    Q_INVOKABLE static bool dismissesOnRelease(double offset, double velocityTowardsEdge);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<QVariant> showForQml(Content content, bool asDialog);

    Content m_content;
    std::shared_ptr<PanelResult> m_pending;
    bool m_isPresent = false;
    bool m_isShowing = false;
    bool m_asDialog = false;
    int m_contentSerial = 0;
    // Bumped by every showPanel call; a call that finds a newer one after its
    // wait has been replaced before it was shown.
    quint64 m_requestSerial = 0;
    // Bumped whenever a panel is put on screen; a hide clears only the panel
    // that was there when it was called.
    quint64 m_shownSerial = 0;
};
