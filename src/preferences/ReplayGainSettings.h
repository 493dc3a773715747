/*
 * Holds the replay gain choices; the initializers serve both an absent group and any key missing
 * from a stored one.
 */
#pragma once

#include "core/OrderedJson.h"

#include <QJsonObject>

// "replay_gain_settings".
struct ReplayGainSettings
{
    static inline const QString key = QStringLiteral("replay_gain_settings");

    bool enable = false;
    bool preferAlbumGain = true;
    double preAmplification = 0.0; // dB

    static ReplayGainSettings groupAbsent() { return {}; }
    OrderedJson toJson() const;
    static ReplayGainSettings fromJson(const QJsonObject& object);
};
