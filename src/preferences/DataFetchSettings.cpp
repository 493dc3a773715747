/*
 * Writes the fetch options as a JSON object and reads them back, key for key. The favourites'
 * fetch time is the one optional value: it is stored through epochMilliseconds and read as an
 * optional date, so those two forms have to stay in step.
 */
#include "preferences/DataFetchSettings.h"

#include "core/JsonFields.h"

using namespace Qt::StringLiterals;

OrderedJson DataFetchSettings::toJson() const
{
    return OrderedJson::object({
        { u"incrementalSync"_s, incrementalSync },
        { u"suggestionListId"_s, suggestionListId },
        { u"suggestionSize"_s, suggestionSize },
        { u"fetchIntervalOfSongList"_s, fetchIntervalOfSongList },
        { u"fetchIntervalOfSong"_s, fetchIntervalOfSong },
        { u"fetchIntervalOfAlbum"_s, fetchIntervalOfAlbum },
        { u"fetchIntervalOfArtist"_s, fetchIntervalOfArtist },
        { u"lastFetchTimeOfFavorite"_s,
            lastFetchTimeOfFavorite ? OrderedJson(epochMilliseconds(*lastFetchTimeOfFavorite)) : OrderedJson() },
    });
}

DataFetchSettings DataFetchSettings::fromJson(const QJsonObject& object)
{
    const JsonFields f(object);
    // Starts from the header's defaults and hands each back as the fallback for its key, so an
    // object without "suggestionSize" still yields 50.
    DataFetchSettings s;
    s.incrementalSync = f.boolean(u"incrementalSync"_s, s.incrementalSync);
    s.suggestionListId = f.text(u"suggestionListId"_s, s.suggestionListId);
    s.suggestionSize = f.int32(u"suggestionSize"_s, s.suggestionSize);
    s.fetchIntervalOfSongList = f.int32(u"fetchIntervalOfSongList"_s, s.fetchIntervalOfSongList);
    s.fetchIntervalOfSong = f.int32(u"fetchIntervalOfSong"_s, s.fetchIntervalOfSong);
    s.fetchIntervalOfAlbum = f.int32(u"fetchIntervalOfAlbum"_s, s.fetchIntervalOfAlbum);
    s.fetchIntervalOfArtist = f.int32(u"fetchIntervalOfArtist"_s, s.fetchIntervalOfArtist);
    s.lastFetchTimeOfFavorite = f.optionalDate(u"lastFetchTimeOfFavorite"_s);
    return s;
}
