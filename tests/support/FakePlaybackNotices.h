/*
 * Keeps text toasts and failure toasts in separate lists, so the order between the two kinds is
 * not recorded.
 */
#pragma once

#include "playback/PlaybackNotices.h"

#include <QStringList>

// Records the playback's toasts in order.
class FakePlaybackNotices final : public PlaybackNotices
{
public:
    QStringList texts;
    QStringList failures;

    void showTextToast(const QString& text) override { texts.append(text); }
    void showFailureToast(const QString& text) override { failures.append(text); }
};
