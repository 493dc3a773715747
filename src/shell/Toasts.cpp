/*
 * Runs three kinds of feedback side by side: coloured toasts as model rows, one text toast and one
 * loading overlay as properties. Each coloured toast has its own timer and leaves by id, the text
 * toast has a single timer that every call restarts, and the overlay has none and stays until it
 * is hidden. A text toast clears the coloured ones, but a coloured one leaves the text toast
 * standing.
 */
#include "shell/Toasts.h"

#include <QCoreApplication>

#include "core/Texts.h"
#include "shell/Formatting.h"

using namespace Qt::StringLiterals;

QColor toastColor(int kind)
{
    switch (kind) {
    case static_cast<int>(ToastKind::success):
        return QColor::fromRgba(0xFF4CAF50);
    case static_cast<int>(ToastKind::warning):
        return QColor::fromRgba(0xFFFF9800);
    case static_cast<int>(ToastKind::error):
        return QColor::fromRgba(0xFFF44336);
    default:
        return QColor::fromRgba(0xFF2196F3);
    }
}

Toasts::Toasts(Scheduler& scheduler, QObject* parent)
    : QAbstractListModel(parent)
    , m_scheduler(scheduler)
{
}

Toasts::~Toasts()
{
    // The timer callbacks capture this, so those still pending are cancelled before the members
    // go.
    for (const KindToast& toast : std::as_const(m_kindToasts))
        m_scheduler.cancel(toast.timer);
    if (m_textToastTimer)
        m_scheduler.cancel(*m_textToastTimer);
}

void Toasts::showSuccessToast(const QString& text)
{
    showKindToast(ToastKind::success, text);
}

void Toasts::showFailureToast(const std::optional<QString>& text)
{
    showKindToast(ToastKind::error, text ? *text : QCoreApplication::translate("Toasts", "Unknown Error"));
}

void Toasts::showWarningToast(const QString& text)
{
    showKindToast(ToastKind::warning, text);
}

void Toasts::showKindToast(ToastKind kind, const QString& text)
{
    // Makes room before adding, so there are never more than three rows. With ids 4, 5 and 6
    // shown, a new toast removes 4 and enters as id 7 in row 2.
    if (m_kindToasts.size() >= maxKindToasts)
        removeKindToast(m_kindToasts.first().id);
    const quint64 id = m_nextToastId++;
    // The callback holds the id rather than the row, because removing an earlier toast shifts the
    // rows. Ids count up and are not reused, so a callback cannot hit a newer toast.
    const quint64 timer = m_scheduler.schedule(kindToastTime, [this, id] { removeKindToast(id); });
    const int row = static_cast<int>(m_kindToasts.size());
    beginInsertRows({}, row, row);
    m_kindToasts.append({ id, text, kind, timer });
    endInsertRows();
}

// Serves both the toast's own timer and the eviction of the oldest, where the cancel stops a timer
// still waiting. An id no longer in the list does nothing.
void Toasts::removeKindToast(quint64 id)
{
    for (int row = 0; row < m_kindToasts.size(); ++row) {
        if (m_kindToasts.at(row).id != id)
            continue;
        m_scheduler.cancel(m_kindToasts.at(row).timer);
        beginRemoveRows({}, row, row);
        m_kindToasts.removeAt(row);
        endRemoveRows();
        return;
    }
}

void Toasts::clearKindToasts()
{
    // Skips the model reset when there is nothing to clear, since a reset makes attached views
    // rebuild.
    if (m_kindToasts.isEmpty())
        return;
    beginResetModel();
    for (const KindToast& toast : std::as_const(m_kindToasts))
        m_scheduler.cancel(toast.timer);
    m_kindToasts.clear();
    endResetModel();
}

void Toasts::showTextToast(const QString& text)
{
    // Only the text toast may stay: the coloured ones go first.
    clearKindToasts();
    // The timer restarts before the check for an unchanged text, so a repeat prolongs the toast
    // without a signal: shown at 0 ms and repeated at 1500 ms, it hides at 3500 ms.
    if (m_textToastTimer)
        m_scheduler.cancel(*m_textToastTimer);
    m_textToastTimer = m_scheduler.schedule(textToastTime, [this] {
        m_textToastTimer.reset();
        hideTextToast();
    });
    if (m_textToast == text && m_textToastVisible)
        return;
    m_textToast = text;
    m_textToastVisible = true;
    Q_EMIT textToastChanged();
}

void Toasts::hideTextToast()
{
    if (!m_textToastVisible)
        return;
    // Only the flag changes and the text stays, which is why showTextToast() must test visibility
    // as well: the same text shown again after hiding still has to signal.
    m_textToastVisible = false;
    Q_EMIT textToastChanged();
}

void Toasts::showLoading(const std::optional<QString>& message, std::optional<double> progress)
{
    m_loadingVisible = true;
    m_loadingMessage = message ? *message : QCoreApplication::translate("Toasts", "Loading...");
    // Both ends count as progress, so 0 and 1 are kept while 1.2 becomes -1. NaN fails the
    // comparisons and becomes -1 too.
    m_loadingProgress = (progress && *progress >= 0 && *progress <= 1) ? *progress : -1;
    Q_EMIT loadingChanged();
}

void Toasts::showLoadingWith(const QString& message, double progress)
{
    // Maps plain values to optionals: an empty message and a negative progress mean none. A
    // progress above 1 passes here and is turned into -1 by showLoading().
    showLoading(message.isEmpty() ? std::nullopt : std::optional<QString>(message),
        progress >= 0 ? std::optional<double>(progress) : std::nullopt);
}

void Toasts::hideLoading()
{
    if (!m_loadingVisible)
        return;
    m_loadingVisible = false;
    Q_EMIT loadingChanged();
}

int Toasts::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent reports 0.
    return parent.isValid() ? 0 : static_cast<int>(m_kindToasts.size());
}

QVariant Toasts::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_kindToasts.size())
        return {};
    const KindToast& toast = m_kindToasts.at(index.row());
    switch (role) {
    case TextRole:
        return toast.text;
    case KindRole:
        return static_cast<int>(toast.kind);
    case ColorRole:
        return toastColor(static_cast<int>(toast.kind));
    case IconColorRole:
        return adjustLightness(toastColor(static_cast<int>(toast.kind)), 0.9);
    default:
        return {};
    }
}

QHash<int, QByteArray> Toasts::roleNames() const
{
    return { { TextRole, "text" }, { KindRole, "kind" }, { ColorRole, "pillColor" }, { IconColorRole, "iconColor" } };
}

ShellLibraryHooks::ShellLibraryHooks(Toasts& toasts)
    : m_toasts(&toasts)
{
}

void ShellLibraryHooks::showTextToast(const QString& text)
{
    // The QPointer turns null once the Toasts object is destroyed, after which calls from the
    // library do nothing.
    if (m_toasts)
        m_toasts->showTextToast(text);
}

void ShellLibraryHooks::showLoading(const QString& message, double progress)
{
    if (m_toasts)
        m_toasts->showLoading(message, progress);
}

void ShellLibraryHooks::dismissLoading()
{
    if (m_toasts)
        m_toasts->dismissLoading();
}
