#pragma once

#include "nowplaying/PlaybackPanelSources.h"

#include <QList>

// A player at the rate the test sets; records the rates it is given.
class FakePlaybackRate final : public PlaybackRate
{
public:
    double rate = 1.0;
    QList<double> applied;

    double currentRate() const override { return rate; }
    void applyRate(double value) override { applied.append(value); }
};
