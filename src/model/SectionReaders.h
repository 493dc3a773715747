#pragma once

#include "model/MSSection.h"
#include "model/XmlElement.h"

#include <QJsonObject>

// One library view of Emby or Jellyfin.
MSSection sectionFromEmby(const QJsonObject& view);
// One Directory element of the Plex sections answer.
MSSection sectionFromPlex(const XmlElement& directory);
