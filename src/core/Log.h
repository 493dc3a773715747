#pragma once

#include <QString>

// The process-wide developer log. Messages are this system's own texts; anything
// that can carry a URL, header or server error goes through redact() first.
void logTrace(const QString &message);
void logDebug(const QString &message);
void logInfo(const QString &message);
void logWarning(const QString &message);
void logError(const QString &message);
