#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The shared Subsonic server on loopback that the CTest fixture "supysonic"
// starts and stops (tests/scripts/supysonic). Run by hand, start it with
// tests/scripts/supysonic/start.sh <state folder> first.

// Its state folder: TOLVANE_SUPYSONIC_STATE when set, else the build tree's.
QString supysonicStateDir();
// The port it listens on; 0 while none runs.
int supysonicPeerPort();
// Its address; none while none runs.
std::optional<QUrl> supysonicPeerUrl();
