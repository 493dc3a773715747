#pragma once

#include <QList>
#include <QString>

#include <optional>

// A colour of the theme and lyric menus: its name and its
// opaque ARGB value; none for the theme's own colour.
struct ColorChoice
{
    const char* text; // of the catalogue
    std::optional<quint32> color;

    QString name() const;
};

// "Default" (none), then the Material primary shades from red to orange.
const QList<ColorChoice>& primaryColorChoices();
