#pragma once

#include "model/Album.h"
#include "model/Artist.h"
#include "model/MSSection.h"
#include "model/Playlist.h"
#include "model/Song.h"
#include "model/XmlElement.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <initializer_list>
#include <string>
#include <utility>

// Entities written out field by field as "name: value" lines, so that a reader
// test compares one whole entity and a failure shows exactly which fields differ.
// Times show as UTC texts, or as "now" when they fall within the reading.

struct ReadWindow
{
    QDateTime from;
    QDateTime to;
};

using Fields = QList<std::pair<QString, QString>>;
using Overrides = std::initializer_list<std::pair<QString, QString>>;

QString utcText(const std::optional<QDateTime>& time);

Fields describe(const Song& song, const ReadWindow& window);
Fields describe(const Album& album, const ReadWindow& window);
Fields describe(const Artist& artist, const ReadWindow& window);
Fields describe(const Playlist& playlist, const ReadWindow& window);
Fields describe(const MSSection& section, const ReadWindow& window);

std::string fieldsText(const Fields& fields);
// The description of a default-constructed entity with the given fields changed;
// an unknown field name shows up as an extra line so typos cannot pass.
template<typename Entity> std::string expectedText(Overrides overrides)
{
    Fields fields = describe(Entity(), ReadWindow {});
    for (const auto& [name, value] : overrides) {
        bool found = false;
        for (auto& field : fields) {
            if (field.first == name) {
                field.second = value;
                found = true;
            }
        }
        if (!found)
            fields.append({ QStringLiteral("unknown field ") + name, value });
    }
    return fieldsText(fields);
}

// Items of a recorded answer.
QJsonArray jsonItems(const QString& fixture, const QStringList& path);
QList<XmlElement> xmlItems(const QString& fixture, const QStringList& path);
