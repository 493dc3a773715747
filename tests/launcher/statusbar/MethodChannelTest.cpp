/*
 * Exercises the two ends of a method channel, launcher and application, joined by one messenger
 * within a single process. Calls and answers travel through the event loop, so a test either
 * drains the loop after a plain send or awaits the answer with runTask. The cases cover order,
 * single answers, calls that nobody answers, and which argument values get across.
 */
#include "platform/MethodChannel.h"
#include "support/TestTask.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Side = MethodMessenger::Side;

namespace {

// A call and its answer may need separate turns of the loop, so one pass might stop halfway.
void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST(MethodChannel, DeliversCallsLaterInTheirOrderAndAnswersEachOnce)
{
    MethodMessenger messenger;
    MethodChannel launcher(messenger, u"c"_s, Side::launcher);
    MethodChannel application(messenger, u"c"_s, Side::application);
    QStringList seen;
    // The answer is the number of calls seen so far, so the five calls get 1 to 5 and a swapped
    // answer would show in the list.
    launcher.setMethodCallHandler([&](const MethodCall& call, MethodReply reply) {
        seen.append(call.method + u":"_s + call.arguments.toMap().value(u"n"_s).toString());
        reply(MethodResult::success(seen.size()));
        // This second answer has to be ignored: if it got through, the callback would see an error
        // and the list would hold more than five entries.
        reply(MethodResult::error(u"late"_s, u"second answer"_s));
    });
    QList<int> answers;
    for (int n = 0; n < 5; ++n) {
        application.invokeMethod(
            u"m"_s, QVariantMap { { u"n"_s, QString::number(n) } }, [&](const MethodResult& result) {
                EXPECT_TRUE(result.isSuccess());
                answers.append(result.value.toInt());
            });
    }
    // Nothing runs inside a send.
    EXPECT_TRUE(seen.isEmpty());
    drain();
    EXPECT_EQ(seen, (QStringList { u"m:0"_s, u"m:1"_s, u"m:2"_s, u"m:3"_s, u"m:4"_s }));
    EXPECT_EQ(answers, (QList<int> { 1, 2, 3, 4, 5 }));
}

TEST(MethodChannel, AnswersNotImplementedWithoutAHandlerAndAnErrorForADroppedCall)
{
    MethodMessenger messenger;
    MethodChannel application(messenger, u"c"_s, Side::application);
    const MethodResult missing = runTask(application.invoke(u"m"_s));
    EXPECT_EQ(missing.kind, MethodResult::Kind::notImplemented);

    MethodChannel launcher(messenger, u"c"_s, Side::launcher);
    // The handler lets its reply go without using it. The sender must still get an answer, or the
    // awaiting task below would never end.
    launcher.setMethodCallHandler([](const MethodCall&, MethodReply) {});
    const MethodResult dropped = runTask(application.invoke(u"m"_s));
    EXPECT_EQ(dropped.kind, MethodResult::Kind::error);
    // A handler on the other channel name, or on the sender's own side, is not asked.
    MethodChannel other(messenger, u"other"_s, Side::launcher);
    other.setMethodCallHandler([](const MethodCall&, MethodReply reply) { reply(MethodResult::success()); });
    MethodChannel ownSide(messenger, u"mine"_s, Side::application);
    ownSide.setMethodCallHandler([](const MethodCall&, MethodReply reply) { reply(MethodResult::success()); });
    // The handler on the application side would have answered success, so notImplemented shows
    // that a call goes to the opposite side alone.
    EXPECT_EQ(runTask(ownSide.invoke(u"m"_s)).kind, MethodResult::Kind::notImplemented);
}

TEST(MethodChannel, CopiesTheArgumentsAndRefusesValuesTheCodecCannotCarry)
{
    MethodMessenger messenger;
    MethodChannel launcher(messenger, u"c"_s, Side::launcher);
    MethodChannel application(messenger, u"c"_s, Side::application);
    QVariant received;
    launcher.setMethodCallHandler([&](const MethodCall& call, MethodReply reply) {
        received = call.arguments;
        reply(MethodResult::success());
    });
    QVariantMap sent { { u"lyric"_s, u"first"_s }, { u"list"_s, QStringList { u"a"_s } },
        { u"none"_s, QVariant::fromValue(nullptr) }, { u"width"_s, 250.5 } };
    application.invokeMethod(u"m"_s, sent);
    // Changed after the send but before the loop turns: the handler still sees "first", so the
    // arguments were copied at the send.
    sent[u"lyric"_s] = u"changed"_s;
    drain();
    const QVariantMap map = received.toMap();
    EXPECT_EQ(map.value(u"lyric"_s).toString(), u"first"_s);
    EXPECT_EQ(map.value(u"list"_s).toStringList(), QStringList { u"a"_s });
    EXPECT_TRUE(map.value(u"none"_s).isNull());
    EXPECT_DOUBLE_EQ(map.value(u"width"_s).toDouble(), 250.5);

    // Cleared so that an invalid value at the end proves the refused call never reached the
    // handler.
    received = {};
    // A QUrl fits in a QVariant but is not a type the codec takes, so the sender gets an error
    // with the code "codec".
    const MethodResult refused = runTask(application.invoke(u"m"_s, QVariantMap { { u"url"_s, QUrl(u"x:y"_s) } }));
    EXPECT_EQ(refused.kind, MethodResult::Kind::error);
    EXPECT_EQ(refused.errorCode, u"codec"_s);
    EXPECT_FALSE(received.isValid());
}
