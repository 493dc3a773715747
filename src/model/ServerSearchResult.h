/*
 * Groups the songs, albums and artists found by one search.
 */
#pragma once

#include "model/Album.h"
#include "model/Artist.h"
#include "model/Song.h"

#include <QList>

struct ServerSearchResult
{
    QList<Song> songs;
    QList<Album> albums;
    QList<Artist> artists;
};
