/*
 * Shows one panel at a time and gives its caller a task that resolves when the panel is closed or
 * replaced. Closing has two steps: completePanel answers the caller and marks the panel as not
 * showing, then hidePanel drops the content after the switch time. Other calls can run during
 * these waits, so two serials are checked afterwards: one spots an overtaken show request, the
 * other a newer panel on screen.
 */
#include "shell/OverlayPanelViewModel.h"

#include "core/SignalOnce.h"

#include <QCoro/QCoroTimer>

void PanelResult::complete(std::optional<QVariant> value)
{
    if (m_completed)
        return;
    // Flag and value are set before the signal, so a waiter resumed by it reads the final value.
    m_completed = true;
    m_value = std::move(value);
    Q_EMIT completed();
}

QCoro::Task<std::optional<QVariant>> PanelResult::wait()
{
    // A result completed earlier sends no further signal, so waiting for one would never end.
    if (!m_completed)
        co_await signalOnce(this, &PanelResult::completed);
    co_return m_value;
}

OverlayPanelViewModel::OverlayPanelViewModel(QObject* parent)
    : QObject(parent)
{
}

OverlayPanelViewModel::~OverlayPanelViewModel()
{
    // Nobody waits forever for a panel of a host that is gone.
    if (m_pending)
        m_pending->complete(std::nullopt);
}

QCoro::Task<std::optional<QVariant>> OverlayPanelViewModel::showPanel(Content content, bool asDialog)
{
    QPointer<OverlayPanelViewModel> self(this);
    const quint64 request = ++m_requestSerial;
    // The old content stays during the switch. With A on screen, B waits here; if C is requested
    // within the 200 ms, B returns none and C is shown.
    if (hasContent()) {
        completePanel(std::nullopt);
        co_await QCoro::sleepFor(switchTime);
        if (!self || request != self->m_requestSerial)
            co_return std::nullopt;
    }
    m_asDialog = asDialog;
    m_content = std::move(content);
    ++m_contentSerial;
    ++m_shownSerial;
    m_isShowing = true;
    m_isPresent = true;
    auto result = std::make_shared<PanelResult>();
    m_pending = result;
    Q_EMIT changed();
    // Only the result is read from here on: the host may be gone when it resolves.
    auto value = co_await result->wait();
    co_return value;
}

QCoro::Task<void> OverlayPanelViewModel::hidePanel(std::optional<QVariant> result)
{
    QPointer<OverlayPanelViewModel> self(this);
    // A panel shown during the wait bumps the serial, and its content must not be cleared.
    const quint64 shown = m_shownSerial;
    completePanel(std::move(result));
    co_await QCoro::sleepFor(switchTime);
    if (!self || shown != self->m_shownSerial)
        co_return;
    self->m_content = {};
    ++self->m_contentSerial;
    self->m_isPresent = false;
    Q_EMIT self->changed();
}

void OverlayPanelViewModel::completePanel(std::optional<QVariant> result)
{
    m_isShowing = false;
    if (m_pending)
        m_pending->complete(std::move(result));
    Q_EMIT changed();
}

QCoro::Task<QVariant> OverlayPanelViewModel::showForQml(Content content, bool asDialog)
{
    const std::optional<QVariant> result = co_await showPanel(std::move(content), asDialog);
    co_return result.value_or(QVariant());
}

QCoro::QmlTask OverlayPanelViewModel::show(QQmlComponent* component, bool asDialog, const QVariantMap& properties)
{
    Content content;
    content.component = component;
    content.properties = properties;
    return showForQml(std::move(content), asDialog);
}

QCoro::QmlTask OverlayPanelViewModel::showUrl(const QUrl& url, bool asDialog, const QVariantMap& properties)
{
    Content content;
    content.url = url;
    content.properties = properties;
    return showForQml(std::move(content), asDialog);
}

void OverlayPanelViewModel::hide(const QVariant& result)
{
    // The task starts at once and goes on after this handle is dropped.
    auto running = hidePanel(result);
}

void OverlayPanelViewModel::close()
{
    auto running = hidePanel(std::nullopt);
}

bool OverlayPanelViewModel::useDialogForm(bool asDialog, double width, double height)
{
    const bool portrait = width < height;
    return asDialog && !portrait;
}

double OverlayPanelViewModel::draggedOffset(double offset, double delta)
{
    const double moved = offset + delta;
    // A move past the rest position is ignored, not clamped: offset 5 with delta -8 stays 5.
    return moved >= 0 ? moved : offset;
}

bool OverlayPanelViewModel::dismissesOnRelease(double offset, double velocityTowardsEdge)
{
    // Both limits are strict: a slow release at exactly 100 pixels keeps the panel open.
    return velocityTowardsEdge > dismissVelocity || offset > dismissDistance;
}
