/*
 * Helpers for playback tests that work with real peer programs. A test first calls one of the
 * rerun functions, which start the test binary again as a child with a filter for that one test
 * and turn the child's result into expectations. Inside the child, an environment variable makes
 * the same call answer false and the real work runs. There, PeerProcess::stop() prints a marker
 * when a peer died early, and rerunInPrivateNetwork() looks for that marker in the child's output
 * to decide on another attempt. FileOrigin and the tone helpers supply the audio such a peer
 * fetches.
 */
#include "PeerSupport.h"

#include "library/LibraryRows.h"
#include "library/db/LibraryDatabase.h"
#include "playback/AudioCacheStore.h"
#include "playback/AudioInfo.h"
#include "support/TestTask.h"

#include <QFileInfo>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace peertest {

// Must be called from a running test, since the filter is built from current_test_info(). True
// means the child did the work and the caller should return; a failed child is recorded on the
// calling test through the EXPECT lines and still answers true.
bool rerunInPrivateNetwork()
{
    if (inPrivateNetwork())
        return false;
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString::fromUtf8(info->test_suite_name()) + u'.' + QString::fromUtf8(info->name());
    // With sh -c, the two arguments after the script become $0 (this test binary) and $1 (the
    // filter). The && chain ends with an error if a network step fails, so the test never runs in
    // a half-prepared namespace. The variable set before exec is what stops the child from
    // starting a child of its own.
    const QString script = u"ip link set lo up && ip link set lo multicast on && "
                           "ip route add 239.255.255.250/32 dev lo && "
                           "TOLVANE_PRIVATE_NET=1 exec \"$0\" --gtest_filter=\"$1\""_s;
    // gmediarender has faults of its own: on a loaded machine it can trip an
    // assertion or crash in the middle of a test. Such a run says nothing about
    // the client, so it is tried again with a fresh renderer; a run in which the
    // renderer lived counts, and so does the last attempt. On a machine loaded
    // several times over it dies in most runs, hence the generous limits; a
    // client that kills it every time still fails.
    QByteArray output;
    bool finished = false;
    int exitCode = -1;
    QElapsedTimer clock;
    clock.start();
    // The clock is read only before an attempt begins, so an attempt started at 299 s may still
    // use its own full wait of 180 s.
    for (int attempt = 0; attempt < 20 && clock.elapsed() < 300000; ++attempt) {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(
            u"unshare"_s, { u"-n"_s, u"sh"_s, u"-c"_s, script, QCoreApplication::applicationFilePath(), filter });
        finished = child.waitForStarted(10000) && child.waitForFinished(180000);
        // The channels are merged, so this holds the marker that PeerProcess::stop() writes to
        // stderr as well as the gtest report.
        output = child.readAll();
        if (!finished)
            child.kill();
        exitCode = child.exitCode();
        // Exit code 0 alone is not enough: a skipped test also exits with 0 but is not counted in
        // the PASSED line.
        const bool passed = finished && exitCode == 0 && output.contains("[  PASSED  ] 1 test");
        // A failure without the marker counts at once; only a failure in which the peer died leads
        // to another round.
        if (passed || !output.contains(peerEndedMarker))
            break;
        std::fprintf(stderr, "the renderer ended by itself; trying again\n");
    }
    EXPECT_TRUE(finished) << "the test did not finish in its network namespace";
    EXPECT_EQ(exitCode, 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    return true;
}

// Works like rerunInPrivateNetwork() but with a single attempt. TOLVANE_PRIVATE_BUS is passed down
// through dbus-run-session to the test binary, where this first check then answers false.
bool rerunOnPrivateBus()
{
    if (qEnvironmentVariable("TOLVANE_PRIVATE_BUS") == u"1")
        return false;
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString::fromUtf8(info->test_suite_name()) + u'.' + QString::fromUtf8(info->name());
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(u"env"_s,
        { u"-u"_s, u"DBUS_SESSION_BUS_ADDRESS"_s, u"TOLVANE_PRIVATE_BUS=1"_s, u"dbus-run-session"_s, u"--"_s,
            QCoreApplication::applicationFilePath(), u"--gtest_filter="_s + filter });
    const bool finished = child.waitForStarted(10000) && child.waitForFinished(180000);
    const QByteArray output = child.readAll();
    if (!finished)
        child.kill();
    EXPECT_TRUE(finished) << "the test did not finish on its private bus";
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    return true;
}

// The extension in the name decides the format ffmpeg writes, and -y replaces an older file. At
// 128 kbit/s an MP3 takes about 16,000 bytes per second, so a 10 second tone is about 160,000
// bytes.
QByteArray makeTone(const QString& folder, const QString& name, int seconds)
{
    const QString path = QDir(folder).filePath(name);
    QProcess ffmpeg;
    ffmpeg.start(u"ffmpeg"_s,
        { u"-v"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
            u"sine=frequency=440:duration="_s + QString::number(seconds), u"-ac"_s, u"2"_s, u"-ar"_s, u"44100"_s,
            u"-b:a"_s, u"128k"_s, path });
    // This also covers an ffmpeg that could not be started, since waitForFinished() is false then
    // too.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The row is saved before the audio is made, so it stays in the database even when the answer is
// "".
QString storeSongWithCacheFile(LibraryDatabase& db, AudioCacheStore& cache, const QString& itemId, int seconds)
{
    Song song(u"subsonic"_s, u"srv"_s, u"default"_s);
    song.id = itemId;
    song.title = u"Song "_s + itemId;
    song.type = u"music"_s;
    song.suffix = u"mp3"_s;
    song.duration = seconds;
    LibrarySong stored = librarySongFromSong(song);
    LocalSongInfo local;
    local.id = stored.rowId;
    stored.localSongInfo = local;
    runTask(saveSong(db, stored));
    // The cache store itself names the file for this row, so a later lookup of the same song finds
    // the tone. makeTone() does not create the folder.
    const QFileInfo file(cache.cachedAudioPath(songFromDbRow(stored)));
    if (makeTone(file.absolutePath(), file.fileName(), seconds).isEmpty())
        return {};
    return stored.rowId;
}

FileOrigin::FileOrigin()
    : m_server(std::make_unique<LoopbackServer>())
{
    // The handler keeps a pointer to this object, so a FileOrigin must stay where it was built.
    // Files are looked up at each request, so add() also works after url() has been handed out.
    m_server->setHandler([this](const RecordedRequest& request) {
        ReplayAnswer answer;
        const auto found = m_files.constFind(request.path);
        if (found == m_files.cend()) {
            answer.status = 404;
            return answer;
        }
        const QByteArray& body = found->first;
        answer.headers = { { "Content-Type", found->second }, { "Accept-Ranges", "bytes" } };
        // Both ends are inclusive. For a body of 1000 bytes, "bytes=200-" gives 200 to 999, which
        // is 800 bytes with Content-Range "bytes 200-999/1000"; "bytes=0-5000" is cut to 0 to 999;
        // "bytes=1000-" starts past the end and gets 416.
        qint64 from = 0;
        qint64 to = body.size() - 1;
        const QByteArray range = request.headers.value("range");
        if (range.startsWith("bytes=")) {
            const QList<QByteArray> bounds = range.mid(6).split('-');
            from = bounds.value(0).toLongLong();
            if (bounds.size() > 1 && !bounds.at(1).isEmpty())
                to = std::min<qint64>(to, bounds.at(1).toLongLong());
            if (from > to) {
                answer.status = 416;
                return answer;
            }
            answer.status = 206;
            answer.headers.append({ "Content-Range",
                "bytes " + QByteArray::number(from) + '-' + QByteArray::number(to) + '/'
                    + QByteArray::number(body.size()) });
        }
        // HEAD gets the same status and headers as GET, only without the bytes.
        answer.body = request.method == "HEAD" ? QByteArray() : body.mid(from, to - from + 1);
        return answer;
    });
}

void FileOrigin::add(const QString& path, QByteArray body, QByteArray contentType)
{
    m_files.insert(path, { std::move(body), std::move(contentType) });
}

// The path is appended as it stands, with no slash added, and should be the same text that was
// given to add().
QString FileOrigin::url(const QString& path) const
{
    return m_server->baseUrl().toString() + path;
}

PeerProcess::~PeerProcess()
{
    stop();
}

// An empty environment means the child inherits this process's own. m_started stays false after a
// failed start, so endedByItself() does not take that for a crash.
bool PeerProcess::start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    if (!environment.isEmpty())
        m_process.setProcessEnvironment(environment);
    m_process.start(program, arguments);
    m_started = m_process.waitForStarted(10000);
    return m_started;
}

// QProcess learns of an exit only through the event loop or a wait, so state() can still say
// running for a process that is gone.
bool PeerProcess::endedByItself()
{
    if (!m_started || m_stopping)
        return false;
    // A zero wait only collects an end that has already happened.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(0);
}

void PeerProcess::stop()
{
    // Asked before any signal is sent, because afterwards an exit would be the work of this
    // method.
    if (endedByItself()) {
        std::fprintf(stderr, "%s: %s, exit code %d\n", peerEndedMarker,
            m_process.exitStatus() == QProcess::CrashExit ? "crashed" : "exited", m_process.exitCode());
        // A second call, such as the destructor's after an explicit stop(), then prints no second
        // marker.
        m_stopping = true;
        return;
    }
    m_stopping = true;
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Signals go to this child's own pid only.
    m_process.terminate();
    // SIGTERM gets three seconds, then SIGKILL follows, so a stuck peer holds up the test for
    // about six seconds at most.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

// Reading drains the buffer: each call gives only what arrived since the one before.
QByteArray PeerProcess::output()
{
    return m_process.readAll();
}

QStringList missingRendererPackages(const QProcessEnvironment& environment)
{
    // The renderer plays through playbin; the tests serve MP3 over HTTP.
    const std::pair<const char*, const char*> needed[] = {
        { "playbin", "gstreamer1.0-plugins-base" },
        { "souphttpsrc", "gstreamer1.0-plugins-good" },
        { "mpegaudioparse", "gstreamer1.0-plugins-good" },
        { "mpg123audiodec", "gstreamer1.0-plugins-good" },
    };
    QStringList missing;
    for (const auto& [element, package] : needed) {
        QProcess inspect;
        inspect.setProcessEnvironment(environment);
        inspect.start(u"gst-inspect-1.0"_s, { u"--exists"_s, QString::fromLatin1(element) });
        // Without the tool each element would look missing, so the tool's own package is named
        // instead.
        if (!inspect.waitForStarted(10000))
            return { u"gstreamer1.0-tools"_s };
        if (!inspect.waitForFinished(60000)) {
            inspect.kill();
            inspect.waitForFinished(3000);
        }
        const QString name = QString::fromLatin1(package);
        // A probe killed after its timeout ends as a crash and counts as missing. Three of the
        // four elements share one package, which is listed once.
        if ((inspect.exitStatus() != QProcess::NormalExit || inspect.exitCode() != 0) && !missing.contains(name))
            missing.append(name);
    }
    return missing;
}

QString startRenderer(PeerProcess& renderer, const QString& uuid)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without its elements the renderer aborts at start with a bare assertion.
    const QStringList missing = missingRendererPackages(environment);
    if (!missing.isEmpty())
        return u"the DLNA renderer cannot play without the packages "_s + missing.join(u", "_s)
            + u" (apt-get install --no-install-recommends "_s + missing.join(u' ') + u')';
    // Set after the check, so gst-inspect-1.0 runs without the preloaded library. It replaces any
    // LD_PRELOAD value inherited from the caller.
    environment.insert(u"LD_PRELOAD"_s, QStringLiteral(TOLVANE_LOOPBACK_SHIM));
    // Success means only that the process was launched, not that it already answers on its port.
    // The sink with sync=true discards the sound but keeps to the clock, so playback takes real
    // time without an audio device.
    const bool started = renderer.start(u"gmediarender"_s,
        { u"-I"_s, u"lo"_s, u"-p"_s, u"49494"_s, u"-f"_s, u"Tolvane Test"_s, u"-u"_s, uuid, u"--gstout-audiopipe"_s,
            u"fakesink sync=true"_s },
        environment);
    if (!started)
        return u"gmediarender did not start: "_s + renderer.process().errorString();
    return {};
}

} // namespace peertest
