#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Starts work whose end nobody awaits (an event handler, a timer). A failure is
// logged with the prefix and goes no further, so no exception reaches the event
// loop.
void runDetached(QCoro::Task<void> task, QString failurePrefix);
