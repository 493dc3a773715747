#pragma once

#include "core/Log.h"
#include "support/TestTask.h"

#include <QString>
#include <QUuid>

// The log text written since the mark was made. The tests of one program share
// one daily log file, so a check that a line is absent must not see the lines
// of a test that ran before. Make the mark after logging is set up.
class LogMark
{
public:
    LogMark()
        : m_marker(QStringLiteral("test mark ") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        logInfo(m_marker);
    }

    QString since() const
    {
        const QString text = runTask(readLatestLog()).value_or(QString());
        // Without the mark the file's last lines all came after it.
        const qsizetype at = text.lastIndexOf(m_marker);
        return at < 0 ? text : text.mid(at + m_marker.size());
    }

private:
    QString m_marker;
};
