/*
 * Declares a reader for each kind of server, building an Album from a single entry of an answer.
 * Emby, Jellyfin and Plex also take a section key; the others use the default section id.
 */
#pragma once

#include "model/Album.h"
#include "model/XmlElement.h"

#include <QJsonObject>
#include <QString>

Album albumFromAudioStation(const QJsonObject& item, const QString& serverId);
Album albumFromEmby(const QJsonObject& item, const QString& sectionKey, const QString& serverId);
Album albumFromJellyfin(const QJsonObject& item, const QString& sectionKey, const QString& serverId);
Album albumFromNavidrome(const QJsonObject& item, const QString& serverId);
// One Directory element of a Plex album list.
Album albumFromPlex(const XmlElement& item, const QString& sectionKey, const QString& serverId);
Album albumFromSubsonic(const XmlElement& item, const QString& serverId);
