#pragma once

#include "shell/RowListModel.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// One line of a lyric as a preview shows it: its time, its text and its
// translation (empty for none).
struct LyricTextLine
{
    qint64 timeMs = 0;
    QString text {};
    QString translation {};

    bool operator==(const LyricTextLine&) const = default;
};

// The lines of a lyric preview with the roles timeMs, text and translation:
// the sample of the lyric style page, each candidate of the switch-lyrics dialog.
class LyricTextLinesModel : public RowListModel<LyricTextLine>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a lyric's lines are made by the view model that shows them")
public:
    explicit LyricTextLinesModel(QObject* parent = nullptr);
    explicit LyricTextLinesModel(QList<LyricTextLine> lines, QObject* parent = nullptr);
};
