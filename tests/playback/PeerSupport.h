#pragma once

#include "support/LoopbackServer.h"

class AudioCacheStore;
class LibraryDatabase;

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace peertest {

// True inside the private network namespace the peers need.
inline bool inPrivateNetwork()
{
    return qEnvironmentVariable("TOLVANE_PRIVATE_NET") == u"1";
}

// Runs the current test again inside a new network namespace that holds only
// "lo" (with the multicast route SSDP needs) and reports its result. Answers
// false inside that namespace, where the caller does the real work.
bool rerunInPrivateNetwork();

// The same on a private session bus of its own (dbus-run-session).
bool rerunOnPrivateBus();

// Audio made for the test by ffmpeg; empty when ffmpeg failed.
QByteArray makeTone(const QString& folder, const QString& name, int seconds);

// Stores a song of that item id whose audio, a tone of that length, lies in the
// songs cache; answers its row id, "" when no audio could be made.
QString storeSongWithCacheFile(LibraryDatabase& db, AudioCacheStore& cache, const QString& itemId, int seconds);

// Serves files from memory with Range support, as a renderer needs to seek.
class FileOrigin
{
public:
    FileOrigin();
    void add(const QString& path, QByteArray body, QByteArray contentType = "audio/mpeg");
    QString url(const QString& path) const;
    LoopbackServer& server() { return *m_server; }

private:
    std::unique_ptr<LoopbackServer> m_server;
    QMap<QString, std::pair<QByteArray, QByteArray>> m_files;
};

// A process the test started, stopped by its own pid when the test ends. One
// that ended before it was stopped says so on stderr (peerEndedMarker), so that
// a run in a private network can tell a peer's own crash from a client fault.
class PeerProcess
{
public:
    PeerProcess() = default;
    ~PeerProcess();
    QProcess& process() { return m_process; }
    bool start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {});
    void stop();
    QByteArray output();
    // True once the process has ended without being stopped.
    bool endedByItself();

private:
    QProcess m_process;
    bool m_started = false;
    bool m_stopping = false;
};

inline constexpr char peerEndedMarker[] = "the peer process ended by itself";

// The packages whose GStreamer elements the DLNA renderer needs to play the
// tests' MP3 files over HTTP and are missing from the GStreamer registry that
// `environment` sees; gstreamer1.0-tools when the check itself cannot run.
QStringList missingRendererPackages(const QProcessEnvironment& environment);

// Starts the DLNA renderer on 127.0.0.1:49494 (inside the private network).
// Answers an empty text, or why it did not start, naming any missing package.
QString startRenderer(PeerProcess& renderer, const QString& uuid);

} // namespace peertest
