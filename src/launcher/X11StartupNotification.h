#pragma once

#include <QByteArray>
#include <QString>

// The X11 startup-notification message that tells the desktop the start with
// `startupId` has shown its window, so its busy cursor and "starting" entry go.
QByteArray startupRemoveMessage(const QString& startupId);

// Sends it to the screen's root window, as the running program does when a
// later start only handed over to it.
void completeX11StartupNotification(const QString& startupId);
