#pragma once

#include "core/OrderedJson.h"
#include "preferences/PlayerSettings.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The one message from the main side to the desktop-lyrics overlay.
struct OverlayLyricState
{
    bool isPlaying = false;
    bool inSettingPage = false;
    bool inBackground = false;
    std::optional<QString> firstLine;
    std::optional<QString> secondLine;
    // A null line keeps the line of the previous message.
    bool useLastLyric = true;
    // None: the overlay keeps the settings it has.
    std::optional<PlayerSettings> playerSettings;
};

// Every key present, in a fixed order, absent values as null.
OrderedJson overlayLyricStateToJson(const OverlayLyricState& state);
// A missing or null bool takes its default; "playerSettings" is read with the
// group's own reader, so its missing keys take the group's defaults.
OverlayLyricState overlayLyricStateFromJson(const QJsonObject& object);
