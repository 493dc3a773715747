/*
 * Keeps open dialogs as a stack of rows for a view to bind to, and lets callers await each answer.
 * A push appends a row with a shared result and suspends the caller until a pop or the destructor
 * completes it. The two questions build on that push and narrow the loosely typed answer to a text
 * or a yes/no. A separate countdown chains one-shot timers and reports when it reaches zero.
 */
#include "shell/DialogRoutes.h"

#include "core/Texts.h"

#include <QPointer>

using namespace Qt::StringLiterals;

DialogRoutes::DialogRoutes(QObject* parent)
    : QObject(parent)
    , m_entries(new RowListModel<Entry>(
          {
              { "url", [](const Entry& entry) { return entry.url; } },
              { "properties", [](const Entry& entry) { return entry.properties; } },
              { "serial", [](const Entry& entry) { return entry.serial; } },
          },
          this))
{
    connect(m_entries, &ListModelBase::countChanged, this, &DialogRoutes::depthChanged);
}

DialogRoutes::~DialogRoutes()
{
    // Nobody waits forever for a dialog of a window that is gone.
    for (const Entry& entry : m_entries->rows())
        entry.result->complete(std::nullopt);
}

QCoro::Task<std::optional<QVariant>> DialogRoutes::pushDialogRoute(QUrl page, QVariantMap properties)
{
    auto result = std::make_shared<PanelResult>();
    m_entries->appendRows({ { std::move(page), std::move(properties), m_nextSerial++, result } });
    // Only the result is read from here on: the host may be gone when it resolves.
    auto value = co_await result->wait();
    co_return value;
}

void DialogRoutes::pop(const QVariant& result)
{
    if (m_entries->count() == 0)
        return;
    // The copied pointer keeps the result alive once its row is removed. The row goes first, so
    // whoever resumes on the completion finds the depth already lowered.
    const std::shared_ptr<PanelResult> pending = m_entries->rows().constLast().result;
    m_entries->removeRow(m_entries->count() - 1);
    if (result.isValid() && !result.isNull())
        pending->complete(result);
    else
        pending->complete(std::nullopt);
}

QCoro::Task<std::optional<QString>> DialogRoutes::askText(QString title, QString initialText, QString hint)
{
    QVariantMap properties { { u"title"_s, title }, { u"initialText"_s, initialText }, { u"hint"_s, hint } };
    QCoro::Task<std::optional<QVariant>> route
        = pushDialogRoute(QUrl(u"qrc:/Tolvane/TextInputDialog.qml"_s), std::move(properties));
    const std::optional<QVariant> value = co_await std::move(route);
    // A barrier tap, an answer of another type and an empty text all count as no answer.
    if (!value || value->typeId() != QMetaType::QString || value->toString().isEmpty())
        co_return std::nullopt;
    co_return value->toString();
}

QCoro::Task<bool> DialogRoutes::askAutoPlay()
{
    QCoro::Task<std::optional<QVariant>> route = pushDialogRoute(QUrl(u"qrc:/Tolvane/AutoPlayDialog.qml"_s));
    const std::optional<QVariant> value = co_await std::move(route);
    co_return value && value->typeId() == QMetaType::Bool && value->toBool();
}

double DialogRoutes::cardWidth(double windowWidth)
{
    // 496 is 400 plus 48 on each side: a window of 480 gives 384, and one below 96 gives 0 instead
    // of a negative width.
    return windowWidth < 496 ? std::max(0.0, windowWidth - 96) : 400;
}

AutoPlayCountdown::AutoPlayCountdown(QObject* parent)
    : QObject(parent)
    , m_ownScheduler(std::make_unique<TimerScheduler>())
    , m_scheduler(*m_ownScheduler)
{
    start();
}

AutoPlayCountdown::AutoPlayCountdown(Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
    start();
}

AutoPlayCountdown::~AutoPlayCountdown()
{
    if (m_timer)
        m_scheduler.cancel(m_timer);
}

void AutoPlayCountdown::start()
{
    m_timer = m_scheduler.schedule(tickMs, [this] { tick(); });
}

void AutoPlayCountdown::tick()
{
    // The timer that led here is spent, so its id is cleared first; `running` is then already
    // false when the end of the count is announced.
    m_timer = 0;
    --m_secondsLeft;
    Q_EMIT secondsLeftChanged();
    if (m_secondsLeft <= 0) {
        Q_EMIT runningChanged();
        Q_EMIT elapsed();
        return;
    }
    // Each tick books the next one: the count goes 3, 2, 1, 0 and ends after three ticks.
    start();
}

void AutoPlayCountdown::cancel()
{
    if (!m_timer)
        return;
    m_scheduler.cancel(m_timer);
    m_timer = 0;
    Q_EMIT runningChanged();
}
