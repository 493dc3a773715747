#pragma once

#include "browse/SongListServices.h"

#include <QObject>
#include <QPointer>

// The bar the control bar would show and the pages that were left.
class FakeSongListFrame final : public SongListFrame
{
public:
    QPointer<QObject> selectionBar;
    int pagesClosed = 0;

    void showSelectionBar(QObject* bar) override { selectionBar = bar; }
    void closePage() override { ++pagesClosed; }
};
