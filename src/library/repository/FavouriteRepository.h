/*
 * Supplies coroutine and string headers and forward-declares the server client.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

class MusicServerClient;
