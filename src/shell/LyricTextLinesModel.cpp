/*
 * Binds each role name to a getter that reads one field of a line. The filling constructor
 * delegates first, so the roles exist before rows are appended.
 */
#include "shell/LyricTextLinesModel.h"

LyricTextLinesModel::LyricTextLinesModel(QObject* parent)
    : RowListModel<LyricTextLine>(
        {
            { "timeMs", [](const LyricTextLine& line) { return line.timeMs; } },
            { "text", [](const LyricTextLine& line) { return line.text; } },
            { "translation", [](const LyricTextLine& line) { return line.translation; } },
        },
        parent)
{
}

LyricTextLinesModel::LyricTextLinesModel(QList<LyricTextLine> lines, QObject* parent)
    : LyricTextLinesModel(parent)
{
    appendRows(std::move(lines));
}
