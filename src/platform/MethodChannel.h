#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// One call on a method channel: a method name and one arguments value (null,
// bool, number, text, list or map with text keys).
struct MethodCall
{
    QString method;
    QVariant arguments;
};

// The one answer of a call: success with a value, an error, or not implemented.
struct MethodResult
{
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::success;
    QVariant value;
    QString errorCode;
    QString errorMessage;
    QVariant errorDetails;

    static MethodResult success(QVariant value = {}) { return { Kind::success, std::move(value), {}, {}, {} }; }
    static MethodResult error(QString code, QString message, QVariant details = {})
    {
        return { Kind::error, {}, std::move(code), std::move(message), std::move(details) };
    }
    static MethodResult notImplemented() { return { Kind::notImplemented, {}, {}, {}, {} }; }
    bool isSuccess() const { return kind == Kind::success; }
};

// Answers a delivered call. The first answer counts; a reply dropped without an
// answer answers with an error, so the caller is never left waiting.
class MethodReply
{
public:
    MethodReply() = default;
    explicit MethodReply(std::function<void(MethodResult)> deliver);
    void operator()(MethodResult result) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

using MethodCallHandler = std::function<void(const MethodCall&, MethodReply)>;

// Whether a value can travel on a channel: null, bool, number, text, and lists
// and text-keyed maps of those.
bool isChannelValue(const QVariant& value);
// A fresh copy of a channel value, so that the receiver shares nothing with the sender.
QVariant copyChannelValue(const QVariant& value);

// The engine's messenger between the application (`App`) and the launcher that
// hosts it, in one process. Each side installs handlers for its named channels
// and sends calls to the other side. Every call and every answer is delivered
// later on the event loop of the messenger's thread, in the order sent, with its
// arguments copied; neither side ever waits inside a send.
class MethodMessenger : public QObject
{
    Q_OBJECT
public:
    enum class Side { application, launcher };

    explicit MethodMessenger(QObject* parent = nullptr);
    ~MethodMessenger() override;

    // An empty handler removes the one installed.
    void setHandler(Side receiving, const QString& channel, MethodCallHandler handler);
    // Delivers the call to the handler of the other side; `onAnswer` (may be empty)
    // gets its answer. A call for which the other side installed no handler is
    // answered "not implemented".
    void send(Side from, const QString& channel, MethodCall call, std::function<void(MethodResult)> onAnswer = {});

private:
    void deliver(Side receiving, const QString& channel, const MethodCall& call, MethodReply reply);

    QHash<QString, MethodCallHandler> m_handlers[2];
};

// One side's end of a named channel.
class MethodChannel
{
public:
    MethodChannel(MethodMessenger& messenger, QString name, MethodMessenger::Side side);

    const QString& name() const { return m_name; }
    void setMethodCallHandler(MethodCallHandler handler);
    // Sends without waiting; `onAnswer` may be empty.
    void invokeMethod(const QString& method, QVariant arguments = {}, std::function<void(MethodResult)> onAnswer = {});
    // The same, for a caller that awaits the answer.
    QCoro::Task<MethodResult> invoke(QString method, QVariant arguments = {});

private:
    MethodMessenger* m_messenger;
    QString m_name;
    MethodMessenger::Side m_side;
};
