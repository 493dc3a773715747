// Runs each coroutine shape the project relies on, or bans, in a child process
// of its own and checks the outcome against what docs/coroutines.md says of the
// compiler it was built with. A shape that starts crashing fails this test; so
// does a banned shape that stops crashing, which means the rule can be revisited.
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

QCoro::Task<bool> suspendedBool(bool value)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(5);
    co_await timer;
    co_return value;
}

QCoro::Task<QString> suspendedText(QString text)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(5);
    co_await timer;
    co_return text;
}

QCoro::Task<int> suspendedCall(std::function<int()> call)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(5);
    co_await timer;
    co_return call();
}

int outcome = 0;

// Banned: an await inside a condition.
QCoro::Task<void> negatedCondition()
{
    if (!co_await suspendedBool(false)) // coroutine-check: banned on purpose
        outcome = 1;
}
QCoro::Task<void> plainCondition()
{
    if (co_await suspendedBool(true)) // coroutine-check: banned on purpose
        outcome = 1;
}
QCoro::Task<void> loopCondition()
{
    while (co_await suspendedBool(outcome++ < 2)) { // coroutine-check: banned on purpose
    }
    outcome = outcome == 3 ? 1 : 0;
}

// Allowed: the value is bound first, or the await is the whole statement.
QCoro::Task<void> boundThenTested()
{
    const bool done = co_await suspendedBool(false);
    if (!done)
        outcome = 1;
}
QCoro::Task<void> assignedToMember()
{
    struct
    {
        QString text;
    } holder;
    holder.text = co_await suspendedText(QStringLiteral("abc"));
    outcome = holder.text == QStringLiteral("abc") ? 1 : 0;
}
QCoro::Task<bool> returnedDirectly()
{
    co_return co_await suspendedBool(true);
}
QCoro::Task<void> returnedThrough()
{
    const bool value = co_await returnedDirectly();
    outcome = value ? 1 : 0;
}
QCoro::Task<void> namedClosureTask()
{
    const QString captured = QStringLiteral("a text long enough to live on the heap");
    std::function<int()> call = [captured] { return int(captured.size()); };
    QCoro::Task<int> task = suspendedCall(std::move(call));
    const int size = co_await std::move(task);
    outcome = size == int(captured.size()) ? 1 : 0;
}

struct Shape
{
    const char* name;
    std::function<QCoro::Task<void>()> run;
    bool banned;
};

const Shape shapes[] = {
    { "if (!co_await f())", negatedCondition, true },
    { "if (co_await f())", plainCondition, true },
    { "while (co_await f())", loopCondition, true },
    { "const bool x = co_await f(); if (!x)", boundThenTested, false },
    { "a.b = co_await f()", assignedToMember, false },
    { "co_return co_await f()", returnedThrough, false },
    { "named closure, named task, co_await std::move(task)", namedClosureTask, false },
};

int runShape(int index)
{
    auto top = [index]() -> QCoro::Task<void> {
        co_await shapes[index].run();
        QCoreApplication::exit(outcome == 1 ? 0 : 3);
    };
    QTimer::singleShot(5000, [] { QCoreApplication::exit(4); });
    QCoro::Task<void> running = top();
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() > 1)
        return runShape(arguments.at(1).toInt());

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
    const bool bannedShapesCrash = true;
#else
    const bool bannedShapesCrash = false;
#endif
    int unexpected = 0;
    for (int i = 0; i < int(std::size(shapes)); ++i) {
        QProcess child;
        child.start(app.applicationFilePath(), { QString::number(i) });
        child.waitForFinished(20000);
        const bool ranCleanly = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
        const bool expectedClean = !(shapes[i].banned && bannedShapesCrash);
        std::printf("%-55s %-8s %s\n", shapes[i].name, ranCleanly ? "runs" : "crashes",
            ranCleanly == expectedClean ? "as expected" : "UNEXPECTED");
        if (ranCleanly != expectedClean)
            ++unexpected;
    }
    return unexpected == 0 ? 0 : 1;
}
