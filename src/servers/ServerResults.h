#pragma once

#include <QString>

// A lyric the server holds for a song.
struct LyricsInfo
{
    QString title;
    QString artist;
    QString id; // the song id asked for
    QString plugin; // the source, e.g. "Subsonic API"
    QString lyric;
};

struct PlexAgent
{
    QString identifier;
    QString name;
};

struct PlexMatch
{
    QString guid;
    QString name;
    int score = 0;
};
