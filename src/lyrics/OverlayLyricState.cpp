/*
 * Turns the overlay message into JSON and reads it back, key for key. Reading tests the JSON type
 * of a value before using it, so a field of the wrong type falls back like a missing one and does
 * not spoil the rest of the message.
 */
#include "lyrics/OverlayLyricState.h"

using namespace Qt::StringLiterals;

OrderedJson overlayLyricStateToJson(const OverlayLyricState& state)
{
    return OrderedJson::object({
        { u"isPlaying"_s, state.isPlaying },
        { u"inSettingPage"_s, state.inSettingPage },
        { u"inBackground"_s, state.inBackground },
        { u"firstLine"_s, state.firstLine },
        { u"secondLine"_s, state.secondLine },
        { u"useLastLyric"_s, state.useLastLyric },
        { u"playerSettings"_s, state.playerSettings ? state.playerSettings->toJson() : OrderedJson() },
    });
}

namespace {

bool boolOr(const QJsonObject& object, const QString& key, bool fallback)
{
    // A number or a string is not converted: 1 or "true" gives the fallback.
    const QJsonValue value = object.value(key);
    return value.isBool() ? value.toBool() : fallback;
}

std::optional<QString> lineOf(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    // An empty string is still a line and differs from none, for which useLastLyric may keep the
    // previous line.
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

OverlayLyricState overlayLyricStateFromJson(const QJsonObject& object)
{
    OverlayLyricState state;
    state.isPlaying = boolOr(object, u"isPlaying"_s, false);
    state.inSettingPage = boolOr(object, u"inSettingPage"_s, false);
    state.inBackground = boolOr(object, u"inBackground"_s, false);
    state.firstLine = lineOf(object, u"firstLine"_s);
    state.secondLine = lineOf(object, u"secondLine"_s);
    state.useLastLyric = boolOr(object, u"useLastLyric"_s, true);
    const QJsonValue settings = object.value(u"playerSettings"_s);
    if (settings.isObject())
        state.playerSettings = PlayerSettings::fromJson(settings.toObject());
    return state;
}
