#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The geometry of the remote's album and artist grids: tiles of about 120
// across, 16 apart, 16 from both sides. A page narrower than one tile still
// gets one column, as wide as the page allows, so nothing divides by zero.
class TvGrid : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static constexpr qreal sidePadding = 16;
    static constexpr qreal spacing = 16;
    static constexpr qreal nominalTile = 120;
    // How near the end of the grid the next page is asked for.
    static constexpr qreal loadAhead = 200;

    using QObject::QObject;

    Q_INVOKABLE static int columns(qreal width);
    Q_INVOKABLE static qreal tileWidth(qreal width);
    // Whether a grid scrolled to `offset` is within `loadAhead` of its end.
    Q_INVOKABLE static bool nearEnd(qreal offset, qreal viewHeight, qreal contentHeight);
};
