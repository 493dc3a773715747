/*
 * Declares the readers that build an Artist from one entry of an answer, JSON or XML depending on
 * the server.
 */
#pragma once

#include "model/Artist.h"
#include "model/XmlElement.h"

#include <QJsonObject>
#include <QString>

Artist artistFromAudioStation(const QJsonObject& item, const QString& serverId);
// Without the last argument the artist is marked as a Jellyfin one, so Emby callers must pass
// true.
Artist artistFromEmby(const QJsonObject& item, const QString& sectionKey, const QString& serverId, bool isEmby = false);
Artist artistFromNavidrome(const QJsonObject& item, const QString& serverId);
// An entry of a similar-artist list: no index letter of its own.
Artist artistFromNavidromeList(const QJsonObject& item, const QString& serverId);
Artist artistFromPlex(const XmlElement& item, const QString& sectionKey, const QString& serverId);
Artist artistFromSubsonic(const XmlElement& item, const QString& serverId);
