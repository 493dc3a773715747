/*
 * Writes the warning for an item that readEach leaves out, its reason redacted.
 */
#include "model/EntityReaders.h"

namespace entity_detail {

void logSkippedItem(qsizetype index, const QString& reason)
{
    logWarning(QStringLiteral("[server] 跳过无法读取的条目 #") + QString::number(index) + QStringLiteral(": ")
        + redact(reason));
}

} // namespace entity_detail
