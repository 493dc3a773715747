#pragma once

#include "playback/AudioInfo.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

class LibraryArtist;

// The few colours the artist page tints itself with, drawn from the artist's
// cover by whoever opens the page. The three colours are all set or all none.
struct CoverColorScheme
{
    // The application was in a dark theme when the colours were drawn.
    bool isDark = false;
    std::optional<QColor> backgroundColor;
    std::optional<QColor> titleColor;
    std::optional<QColor> primaryColor;
};

// The scheme as route query values, in the order "isDark", "backgroundColor",
// "titleColor", "primaryColor". A colour is the decimal text of its unsigned
// 32-bit ARGB value; none stays none.
QList<std::pair<QString, std::optional<QString>>> themeColorsToMap(const CoverColorScheme& scheme);

// Reads the scheme back from a route's query: only the exact text "true" is
// dark; a missing, empty or unreadable colour is none.
CoverColorScheme coverColorSchemeFromQuery(const QMap<QString, QString>& query);

// The "/artist_info" location of the artist with the scheme added to its
// query; keys without a value are written bare and read back as empty texts.
QString artistInfoLocation(const LibraryArtist& artist, const CoverColorScheme& scheme);

// The current song's colours from its cover, in the brightness of the theme
// shown, drawn on a worker; none for a cover without colour.
QCoro::Task<std::optional<CoverColors>> coverColorsOfImage(QImage image, bool dark);
