#pragma once

#include <QDebug>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The system's own enumerations. Several of them are stored by index (settings
// texts, database rows, saved queues), so the declared order of their values is
// part of the stored format: only ever append.
//
// Every enumeration is declared through TOLVANE_ENUM, which also records its
// value names once, so names, indices and debug texts cannot drift apart. A
// value whose name is a C++ keyword is declared with a trailing underscore
// (`delete_`); its name text drops the underscore ("delete").

template<typename E> struct EnumTraits; // specialised by TOLVANE_ENUM only

template<typename E>
concept TolvaneEnum = requires
{
    EnumTraits<E>::names;
};

namespace enum_detail {

constexpr bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

constexpr std::size_t countNames(std::string_view list)
{
    std::size_t count = 1;
    for (char c : list) {
        if (c == ',')
            ++count;
    }
    return count;
}

template<std::size_t N> constexpr std::array<std::string_view, N> splitNames(std::string_view list)
{
    std::array<std::string_view, N> names {};
    std::size_t index = 0;
    std::size_t start = 0;
    while (index < N) {
        std::size_t end = list.find(',', start);
        if (end == std::string_view::npos)
            end = list.size();
        std::string_view name = list.substr(start, end - start);
        while (!name.empty() && isBlank(name.front()))
            name.remove_prefix(1);
        while (!name.empty() && isBlank(name.back()))
            name.remove_suffix(1);
        if (!name.empty() && name.back() == '_')
            name.remove_suffix(1);
        names[index++] = name;
        start = end + 1;
    }
    return names;
}

template<typename E, std::size_t... I> constexpr std::array<E, sizeof...(I)> makeValues(std::index_sequence<I...>)
{
    return { static_cast<E>(I)... };
}

inline QLatin1StringView latin1(std::string_view text)
{
    return QLatin1StringView(text.data(), qsizetype(text.size()));
}

} // namespace enum_detail

#define TOLVANE_ENUM(Name, ...)                                                                                        \
    enum class Name { __VA_ARGS__ };                                                                                   \
    template<> struct EnumTraits<Name>                                                                                 \
    {                                                                                                                  \
        static constexpr std::string_view typeName = #Name;                                                            \
        static constexpr std::size_t count = enum_detail::countNames(#__VA_ARGS__);                                    \
        static constexpr std::array<std::string_view, count> names = enum_detail::splitNames<count>(#__VA_ARGS__);     \
        static constexpr std::array<Name, count> values                                                                \
            = enum_detail::makeValues<Name>(std::make_index_sequence<count> {});                                       \
    };

// Stored by index: declared order is the stored format.
TOLVANE_ENUM(MusicServerType, subsonic, navidrome, jellyfin, emby, audioStation, plex)
TOLVANE_ENUM(AudioQuality, origin, high, standard, low, higher, unknown)
TOLVANE_ENUM(AudioFormat, origin, mp3, aac, opus)
TOLVANE_ENUM(PlayMode, all, shuffle, one)
TOLVANE_ENUM(SortType, addTimeAsc, addTimeDesc, nameAsc, nameDesc, artistAsc, artistDesc, random, albumAsc, albumDesc,
    starTimeAsc, starTimeDesc, publishTimeAsc, publishTimeDesc, playTimeAsc, playTimeDesc, playCountAsc, playCountDesc,
    ratingDesc, idAsc, idDesc)
TOLVANE_ENUM(TargetLanguage, zhCn, enUs)
TOLVANE_ENUM(TranslationType, none, google, baidu)
TOLVANE_ENUM(DownloadStatus, pending, downloading, paused, failed, completed)
TOLVANE_ENUM(AlbumCoverStyle, circle, square)
TOLVANE_ENUM(HomeSuggestionType, song, album)
TOLVANE_ENUM(MusicControllerStyle, color, blur)
TOLVANE_ENUM(ThemeType, defaultTheme, lightTheme, darkTheme, systemTheme)
TOLVANE_ENUM(DesktopLyricDisplayType, singleLine, doubleLine, singleLineWithTranslation)
TOLVANE_ENUM(FeedbackType, problem, suggestion, other)
TOLVANE_ENUM(PlayerType, local, dlna)
TOLVANE_ENUM(NowPlayingTab, recommend, songs, lyrics)
TOLVANE_ENUM(MSExceptionType, responseParseError, serverError, invalidUsernameOrPassword, unknown, missingParameter,
    clientVersionTooLow, serverVersionTooLow, unsupportedAuthenticationMethod, insufficientPermissions, trialExpired,
    pleaseSelectPlexServer, notFound, twoFactorRequired)

// Never turned back from an index: their order carries no meaning.
TOLVANE_ENUM(Sort, album, artist, id, oftenPlay, productionYear, random, rating, recentAdd, recentPlay, starTime, title)
TOLVANE_ENUM(ListSortOrder, asc, desc)
TOLVANE_ENUM(CoverType, album, artist, song)
TOLVANE_ENUM(FilterType, album, albumName, albumType, artist, artistName, decade, favorite, fileType, folder, genre,
    keyword, maxDuration, multipleVersions, sectionId, serverId, serverType, stars)
TOLVANE_ENUM(AlbumType, compilation, live, track)
TOLVANE_ENUM(PopupMenuType, delete_, deleteAll, downloadAll, exportPlaylist, importPlaylist, refresh,
    removeFromSongList, rename, sort, suggestionSize)
TOLVANE_ENUM(LoginState, fail, idle, loading, otp, selectHost, selectPlexServer, success)
TOLVANE_ENUM(LoadingState, empty, loading, success)
TOLVANE_ENUM(DataTransferState, idle, lowVersion, reject, success, unsupported, waiting)
TOLVANE_ENUM(LeaveFocusScopeOption, keepFocus, leaveFocus)
TOLVANE_ENUM(DataSourceType, custom, none, server)
TOLVANE_ENUM(ConnectingState, connected, disconnected)
TOLVANE_ENUM(PlayerEventType, audioInfo, duration, lyricLine, playableDevices, playing, position, queue, trackCompleted)
TOLVANE_ENUM(OperationType, add)
TOLVANE_ENUM(BackgroundTaskType, connectServer, downloadAudio, getServerStatus, loadHomeData, loadingAlbum,
    loadingArtist, loadingData, loadingSong, loadingSongList)
TOLVANE_ENUM(RouteChangedType, didPop, didPush, didRemove, didReplace)
TOLVANE_ENUM(RateReason, earliestReleaseDate, inPlaylist, loved, maxBitrate, sameAlbumName)

#undef TOLVANE_ENUM

// All values of an enumeration in declared order.
template<TolvaneEnum E> constexpr const auto& enumValues()
{
    return EnumTraits<E>::values;
}

template<TolvaneEnum E> constexpr int enumCount()
{
    return int(EnumTraits<E>::count);
}

template<TolvaneEnum E> constexpr int enumIndex(E value)
{
    return int(value);
}

// A stored index read back; an index outside the declared values is no value.
template<TolvaneEnum E> constexpr std::optional<E> enumFromIndex(int index)
{
    if (index < 0 || index >= enumCount<E>())
        return std::nullopt;
    return static_cast<E>(index);
}

// The value's own name, e.g. "audioStation".
template<TolvaneEnum E> QString enumName(E value)
{
    const auto index = std::size_t(value);
    if (index >= EnumTraits<E>::count)
        return QString();
    return enum_detail::latin1(EnumTraits<E>::names[index]);
}

// The enumeration's name, e.g. "MusicServerType".
template<TolvaneEnum E> QString enumTypeName()
{
    return enum_detail::latin1(EnumTraits<E>::typeName);
}

// "MusicServerType.audioStation".
template<TolvaneEnum E> QString enumDebugText(E value)
{
    return enumTypeName<E>() + u'.' + enumName(value);
}

// The value whose name is exactly this text (case-sensitive), or none.
template<TolvaneEnum E> std::optional<E> enumFromName(QStringView name)
{
    for (std::size_t i = 0; i < EnumTraits<E>::count; ++i) {
        if (name == enum_detail::latin1(EnumTraits<E>::names[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template<TolvaneEnum E> QStringList enumNames()
{
    QStringList names;
    names.reserve(enumCount<E>());
    for (E value : enumValues<E>())
        names.append(enumName(value));
    return names;
}

template<TolvaneEnum E> QDebug operator<<(QDebug debug, E value)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << enumDebugText(value);
    return debug;
}

// The strongest kind of network the device is on now.
enum class ConnectivityKind { none, ethernet, wifi, bluetooth, mobile, vpn, other };
