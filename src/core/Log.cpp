#include "core/Log.h"

#include <cstdio>

// Placeholder output until the daily log file is in place.
static void emitLine(const char *level, const QString &message)
{
    std::fprintf(stderr, "%7s %s\n", level, message.toUtf8().constData());
}

void logTrace(const QString &message) { emitLine("TRACE", message); }
void logDebug(const QString &message) { emitLine("DEBUG", message); }
void logInfo(const QString &message) { emitLine("INFO", message); }
void logWarning(const QString &message) { emitLine("WARNING", message); }
void logError(const QString &message) { emitLine("ERROR", message); }
