/*
 * Carries calls and answers between two sides of one process through the messenger's event loop.
 * send() checks and copies the arguments, then queues deliver(), which looks up the other side's
 * handler and hands it a MethodReply. That reply leads back to the sender's callback through a
 * second queued step. MethodChannel binds a messenger, a name and a side together, and its
 * invoke() turns the callback into something a coroutine can await.
 */
#include "platform/MethodChannel.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>

#include <coroutine>

using namespace Qt::StringLiterals;

// Shared by all copies of a reply, so a handler may store or pass on copies; the destructor runs
// when the last one goes, and answers then if none of them did.
struct MethodReply::State
{
    std::function<void(MethodResult)> deliver;
    bool answered = false;

    ~State()
    {
        if (!answered && deliver)
            deliver(MethodResult::error(u"no-answer"_s, u"The handler dropped the call without answering it"_s));
    }
};

MethodReply::MethodReply(std::function<void(MethodResult)> deliver)
    : m_state(std::make_shared<State>())
{
    m_state->deliver = std::move(deliver);
}

void MethodReply::operator()(MethodResult result) const
{
    // Marked as answered before delivering, so a second answer through any copy is dropped and the
    // destructor stays silent. A default-constructed reply has no state and ignores the call.
    if (!m_state || std::exchange(m_state->answered, true))
        return;
    if (m_state->deliver)
        m_state->deliver(std::move(result));
}

bool isChannelValue(const QVariant& value)
{
    // A null variant passes whatever type it names, since it carries no content.
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
        return true;
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        // One unsuitable item at any depth rejects the whole list; an empty list passes.
        return std::all_of(list.cbegin(), list.cend(), [](const QVariant& item) { return isChannelValue(item); });
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), [](const QVariant& item) { return isChannelValue(item); });
    }
    default:
        return false;
    }
}

QVariant copyChannelValue(const QVariant& value)
{
    // A typed null keeps its type, and an invalid variant stays invalid.
    if (value.isNull())
        return value.typeId() == QMetaType::UnknownType ? QVariant() : QVariant(value.metaType());
    switch (value.typeId()) {
    case QMetaType::QString:
        // A deep copy of the characters, not another reference to them.
        return QString(value.toString().constData(), value.toString().size());
    // A string list comes out as a QVariantList of texts, so a receiver that tests the type must
    // expect that one.
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString& item : value.toStringList())
            list.append(QString(item.constData(), item.size()));
        return list;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& item : value.toList())
            list.append(copyChannelValue(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        // Keys are copied as well, because a QString otherwise shares its characters with the
        // source.
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(QString(it.key().constData(), it.key().size()), copyChannelValue(it.value()));
        return map;
    }
    default:
        // Meant for the numbers and bools that isChannelValue() lets through; a type with shared
        // data would remain shared, so the check has to come first.
        return QVariant(value.metaType(), value.constData());
    }
}

MethodMessenger::MethodMessenger(QObject* parent)
    : QObject(parent)
{
}

MethodMessenger::~MethodMessenger() = default;

void MethodMessenger::setHandler(Side receiving, const QString& channel, MethodCallHandler handler)
{
    // The side's enum value is the index, application 0 and launcher 1, so both sides can have a
    // handler under the same channel name. Installing again replaces the earlier one.
    QHash<QString, MethodCallHandler>& handlers = m_handlers[int(receiving)];
    if (handler)
        handlers.insert(channel, std::move(handler));
    else
        handlers.remove(channel);
}

void MethodMessenger::send(
    Side from, const QString& channel, MethodCall call, std::function<void(MethodResult)> onAnswer)
{
    const Side receiving = from == Side::application ? Side::launcher : Side::application;
    // A handler may keep its reply longer than the messenger lives; the guarded pointer then makes
    // the answer a no-op.
    QPointer<MethodMessenger> self(this);
    // The answer travels back through the event loop as well, so a handler that
    // answers at once still never runs the caller's code inside its own.
    auto answer = [self, onAnswer = std::move(onAnswer)](MethodResult result) {
        if (!self || !onAnswer)
            return;
        QMetaObject::invokeMethod(
            self.data(), [onAnswer, result = std::move(result)] { onAnswer(result); }, Qt::QueuedConnection);
    };
    // Checked before anything is queued: the handler never sees such a call, yet the sender still
    // gets its error later, like any other answer.
    if (!isChannelValue(call.arguments)) {
        answer(MethodResult::error(u"codec"_s, u"The arguments hold a value the channel cannot carry"_s));
        return;
    }
    // Copied at the time of sending, so what the sender does to its value afterwards does not
    // reach the handler.
    MethodCall copy { call.method, copyChannelValue(call.arguments) };
    QMetaObject::invokeMethod(
        this,
        [this, receiving, channel, copy = std::move(copy), answer = std::move(answer)] {
            deliver(receiving, channel, copy, MethodReply(answer));
        },
        Qt::QueuedConnection);
}

void MethodMessenger::deliver(Side receiving, const QString& channel, const MethodCall& call, MethodReply reply)
{
    // Looked up on delivery rather than on sending, so a handler installed or removed in between
    // already counts.
    const auto found = m_handlers[int(receiving)].constFind(channel);
    if (found == m_handlers[int(receiving)].cend()) {
        reply(MethodResult::notImplemented());
        return;
    }
    // A copy: the handler may replace itself while it runs.
    const MethodCallHandler handler = found.value();
    handler(call, std::move(reply));
}

// The messenger is not owned and must outlive the channel.
MethodChannel::MethodChannel(MethodMessenger& messenger, QString name, MethodMessenger::Side side)
    : m_messenger(&messenger)
    , m_name(std::move(name))
    , m_side(side)
{
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    // The same side receives here and sends in invokeMethod(), so two channels talk only if they
    // share the name and have opposite sides.
    m_messenger->setHandler(m_side, m_name, std::move(handler));
}

void MethodChannel::invokeMethod(const QString& method, QVariant arguments, std::function<void(MethodResult)> onAnswer)
{
    m_messenger->send(m_side, m_name, MethodCall { method, std::move(arguments) }, std::move(onAnswer));
}

namespace {

// Lives in the frame of the suspended coroutine, which is why the callback may write the answer
// into it through a plain pointer.
struct AnswerAwaiter
{
    MethodChannel* channel;
    QString method;
    QVariant arguments;
    MethodResult result;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        // The answer always comes from a later turn of the event loop, never from inside this
        // call, so the coroutine is fully suspended by the time it is resumed.
        channel->invokeMethod(method, arguments, [this, waiting](MethodResult answer) {
            result = std::move(answer);
            waiting.resume();
        });
    }
    MethodResult await_resume() { return std::move(result); }
};

} // namespace

QCoro::Task<MethodResult> MethodChannel::invoke(QString method, QVariant arguments)
{
    AnswerAwaiter answer { this, std::move(method), std::move(arguments), {} };
    MethodResult result = co_await answer;
    co_return result;
}
