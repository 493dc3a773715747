/*
 * Tests casting from the small text and frame formats up to whole sessions with real receivers.
 * CastLayer passes each command to the selected back-end, index 0 for DLNA and 1 for Chromecast,
 * and reports a failure as a printed line instead of an exception. The tests therefore look at
 * three things: what the peer received, the playback state, and the collected lines. Before a
 * command can reach a peer, the back-end needs its device or sender, the index must be chosen, and
 * the connection state set to connected. The peers are a scripted renderer on loopback, a real
 * DLNA renderer in a private network, and a Node process that speaks the Cast protocol.
 */
#include "playback/cast/CastLayer.h"
#include "playback/cast/ChromecastBackend.h"
#include "playback/cast/ChromecastSender.h"
#include "playback/cast/DlnaBackend.h"
#include "playback/cast/UpnpControlPoint.h"

#include "PeerSupport.h"
#include "ScriptedRenderer.h"
#include "servers/http/HttpClient.h"
#include "support/LoopbackServer.h"
#include "support/TestTask.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLockFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QtEndian>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testing::HasSubstr;

namespace {

// One seek position and the text the renderer should be sent for it.
struct SeekCase
{
    std::chrono::microseconds position;
    QString target;
};

class SeekTarget : public testing::TestWithParam<SeekCase>
{
};

// Fractions are cut off, not rounded, and hours may grow past two digits.
TEST_P(SeekTarget, IsHoursMinutesSecondsWithFractionsDropped)
{
    EXPECT_EQ(formatRendererTime(GetParam().position), GetParam().target);
}

// The last case shows the difference: 59 minutes and 59.999 seconds would round up to 01:00:00 but
// has to give 00:59:59.
INSTANTIATE_TEST_SUITE_P(Positions, SeekTarget,
    testing::Values(SeekCase { 3h + 2min + 5900ms, u"03:02:05"_s }, SeekCase { 100h, u"100:00:00"_s },
        SeekCase { 9s, u"00:00:09"_s }, SeekCase { 0s, u"00:00:00"_s },
        SeekCase { 59min + 59s + 999ms, u"00:59:59"_s }));

// Hours may have one digit or three. Anything else than three whole numbers gives no value, not
// zero, so an unknown position cannot be mistaken for the start of the song.
TEST(RendererTime, ReadsOnlyThreeWholeParts)
{
    EXPECT_EQ(parseRendererTime(u"0:01:23"_s), 83s);
    EXPECT_EQ(parseRendererTime(u"00:00:30"_s), 30s);
    EXPECT_EQ(parseRendererTime(u"101:00:00"_s), 101h);
    // NOT_IMPLEMENTED is what a UPnP renderer answers for a time it does not support, so it has to
    // be handled as an ordinary reply.
    for (const QString& bad :
        { u"0:01:23.500"_s, u"NOT_IMPLEMENTED"_s, u""_s, u"1:23"_s, u"0:0:1:23"_s, u"-0:01:23"_s, u"a:b:c"_s })
        EXPECT_EQ(parseRendererTime(bad), std::nullopt) << bad.toStdString();
}

// Song titles come from outside and may contain markup. This one tries to close its own element
// and open another; after escaping it must be plain text, and reading it must return the same
// characters.
TEST(DidlLite, CarriesEveryValueAsCharacterDataOnly)
{
    const CastMediaData data { u"Rock & Roll </dc:title><evil/>"_s, u"A<B>"_s, u"Tom & \"Jerry\""_s };
    const QString url = u"http://127.0.0.1:1/stream?id=1&u=x"_s;
    const QString document = didlLiteMetadata(url, data);
    EXPECT_FALSE(document.startsWith(u"<?xml"_s));
    EXPECT_FALSE(document.contains(u"> <"_s));
    EXPECT_FALSE(document.contains(u"<evil"_s));
    EXPECT_THAT(document.toStdString(), HasSubstr("Rock &amp; Roll &lt;/dc:title&gt;&lt;evil/&gt;"));

    // Parsing the document again shows that nothing was lost, including the "&" in the address.
    // The artist is written twice, as creator and as artist, for both are expected to hold it.
    const QMap<QString, QString> item = readDidlLiteItem(document);
    EXPECT_EQ(item.value(u"title"_s), data.title);
    EXPECT_EQ(item.value(u"creator"_s), data.artist);
    EXPECT_EQ(item.value(u"artist"_s), data.artist);
    EXPECT_EQ(item.value(u"album"_s), data.album);
    EXPECT_EQ(item.value(u"res"_s), url);
    EXPECT_EQ(item.value(u"class"_s), u"object.item.audioItem.musicTrack"_s);
    EXPECT_FALSE(item.contains(u"evil"_s));

    // The document travels as one argument value, escaped once more.
    const QByteArray envelope = upnpActionEnvelope(u"urn:schemas-upnp-org:service:AVTransport:1"_s,
        u"SetAVTransportURI"_s, { { u"InstanceID"_s, u"0"_s }, { u"CurrentURIMetaData"_s, document } });
    // Inside the envelope the document is escaped a second time, so its "&amp;" travels as
    // "&amp;amp;". Reading the envelope once removes one layer and gives back the document itself.
    QXmlStreamReader xml(envelope);
    QString carried;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"CurrentURIMetaData")
            carried = xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError());
    EXPECT_EQ(carried, document);
}

// A layer connected to a scripted renderer, which records the actions it is sent and answers with
// whatever a test has put into `answers`.
class CastLayerRules : public testing::Test
{
protected:
    void SetUp() override
    {
        // Used just to fetch the device description. The back-end keeps the result, so the control
        // point may go at the end of SetUp.
        UpnpControlPoint control(http);
        const QUrl location(renderer.server.baseUrl().toString() + u"/description.xml"_s);
        layer.dlnaBackend().setCurrentDevice(runTask(control.loadDeviceDescription(location)));
        layer.setCurrentCastBackendIndex(0);
        // Set by hand because the layer refuses commands while disconnected, and no connecting
        // step is run here.
        layer.castConnectionState().set(CastState::connected);
    }
    bool printed(const QString& text) const
    {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(text); });
    }

    // The layer is declared last because its initializer uses `http` and its callback appends to
    // `lines`; both must exist before it and outlive it.
    ScriptedRenderer renderer;
    HttpClient http;
    QStringList lines;
    CastLayer layer { http, [this](const QString& line) { lines.append(line); } };
};

// Commands that make no sense in the current state are stopped inside the layer: nothing goes over
// the network, and one line names the reason.
TEST_F(CastLayerRules, StateGuardsSendNothingAndPrintOneLine)
{
    runTask(layer.castPause());
    EXPECT_EQ(runTask(layer.castGetPosition()), std::nullopt);
    runTask(layer.castSetPosition(5s));
    EXPECT_TRUE(renderer.actions.isEmpty());
    EXPECT_TRUE(printed(u"[audio_cast] Error while executing pause(): Audio isn't playing so it cant't be paused"_s));
    EXPECT_TRUE(printed(u"[audio_cast] Error while executing getPosition(): No audio is currently playing"_s));
    EXPECT_TRUE(printed(u"Error while executing setPosition(00:00:05): No audio is currently playing"_s));

    // Play is accepted although no audio was loaded, and the state becomes playing once the
    // renderer has agreed.
    runTask(layer.castPlay());
    EXPECT_EQ(layer.castPlaybackState().value(), RendererState::playing);
    // The second play is stopped by the state, which is why the renderer still has a single action
    // on record.
    runTask(layer.castPlay());
    EXPECT_EQ(renderer.actions, QStringList { u"Play"_s });
    EXPECT_TRUE(printed(u"Error while executing play(): Audio is already playing"_s));
    EXPECT_EQ(layer.castPlaybackState().value(), RendererState::playing);

    runTask(layer.castPause());
    // The state is already paused, so this call adds no second Pause.
    runTask(layer.castPause());
    EXPECT_EQ(renderer.actions, (QStringList { u"Play"_s, u"Pause"_s }));
    EXPECT_EQ(layer.castPlaybackState().value(), RendererState::paused);
}

// The state follows the answers. A load that fails does not hold back the Play after it, and an
// action that fails leaves the state as it was.
TEST_F(CastLayerRules, AFailedLoadStillPlaysAndAFailedActionKeepsTheState)
{
    renderer.answers.insert(u"SetAVTransportURI"_s, ScriptedRenderer::fault(714));
    runTask(layer.castAudioFromUrl(u"http://127.0.0.1:9/rest/stream?id=1&p=secret"_s, { u"T"_s, u"A"_s, u"R"_s }));
    // Play follows the refused load and succeeds, and that success is what sets the state to
    // playing.
    EXPECT_EQ(renderer.actions, (QStringList { u"SetAVTransportURI"_s, u"Play"_s }));
    EXPECT_TRUE(printed(u"castUrl(url, mediaData): SetAVTransportURI failed with status 500 (UPnP error 714 Nope)"_s));
    EXPECT_EQ(layer.castPlaybackState().value(), RendererState::playing);

    renderer.answers.insert(u"Pause"_s, ScriptedRenderer::fault(501));
    runTask(layer.castPause());
    // Had the state changed to paused here, the guard would turn down a second try at pausing
    // while the renderer was still playing.
    EXPECT_EQ(layer.castPlaybackState().value(), RendererState::playing);
    EXPECT_TRUE(printed(u"pause(): Pause failed with status 500 (UPnP error 501 Nope)"_s));
}

// Stream addresses carry the login in the user part and in the query. The refusal of a cast while
// disconnected is printed, so that line must contain none of it.
TEST_F(CastLayerRules, NeverPrintsACredentialedUrl)
{
    layer.castConnectionState().set(CastState::disconnected);
    runTask(layer.castAudioFromUrl(u"http://alice:pw@127.0.0.1:9/rest/stream?id=1&u=alice&p=s3cr3t&t=tok"_s, {}));
    EXPECT_TRUE(renderer.actions.isEmpty());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_THAT(lines.first().toStdString(), HasSubstr("no device is currently connected."));
    // The password, the token, the user part and the user name in the query are looked for one by
    // one, as each could slip through alone.
    for (const char* secret : { "s3cr3t", "tok", ":pw@", "u=alice" })
        EXPECT_THAT(lines.first().toStdString(), testing::Not(HasSubstr(secret)));
}

// The position is read from RelTime first, and AbsTime serves if that cannot be parsed.
TEST_F(CastLayerRules, ReadsRelTimeThenAbsTime)
{
    // Without this the layer would refuse to ask for a position, because no audio is playing.
    runTask(layer.castPlay());
    struct Case
    {
        QByteArray rel;
        QByteArray abs;
        std::optional<std::chrono::milliseconds> expected;
    };
    // The first case gives 83 s and ignores the AbsTime of zero. The second cannot use RelTime and
    // takes 10 s from AbsTime. In the third both have fractions, which the parser turns down, so
    // there is no position.
    for (const Case& c : { Case { "0:01:23", "0:00:00", 83s }, Case { "NOT_IMPLEMENTED", "0:00:10", 10s },
             Case { "0:01:23.500", "0:01:23.500", std::nullopt } }) {
        renderer.answers.insert(u"GetPositionInfo"_s,
            ScriptedRenderer::okAnswer(
                u"GetPositionInfo"_s, "<RelTime>" + c.rel + "</RelTime><AbsTime>" + c.abs + "</AbsTime>"));
        EXPECT_EQ(runTask(layer.castGetPosition()), c.expected) << c.rel.constData();
    }
}

// Goes through the three stages of missing set-up: no back-end, DLNA without a device, and
// Chromecast without a sender. The state stays at noAudio, so each later play gets past the check
// for audio that is already playing and reaches its own error.
TEST(CastLayer, NoBackendOrDeviceFailsQuietly)
{
    HttpClient http;
    QStringList lines;
    CastLayer layer(http, [&](const QString& line) { lines.append(line); });
    layer.castConnectionState().set(CastState::connected);
    runTask(layer.castPlay());
    layer.setCurrentCastBackendIndex(0);
    runTask(layer.castPlay());
    layer.setCurrentCastBackendIndex(1);
    runTask(layer.castPlay());
    EXPECT_EQ(layer.castPlaybackState().value(), RendererState::noAudio);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_THAT(lines.at(0).toStdString(), HasSubstr("no cast back-end is selected"));
    EXPECT_THAT(lines.at(1).toStdString(), HasSubstr("no DLNA device is selected"));
    EXPECT_THAT(lines.at(2).toStdString(), HasSubstr("no cast sender is attached"));
}

// A frame is a length of four bytes, highest byte first, followed by the message. The reader has
// to cope with any split of the stream and must reject a bad length or a bad message.
TEST(CastFrames, RoundTripAndCapTheFrameSize)
{
    CastFrameReader reader;
    const QByteArray frame = encodeCastFrame(u"sender-0"_s, u"receiver-0"_s, u"urn:x"_s, "{\"type\":\"PING\"}");
    // Three bytes do not even complete the length, so there is nothing to return yet.
    reader.append(frame.left(3));
    EXPECT_FALSE(reader.next());
    // This piece completes the first frame and brings a whole second one. Two calls of next() must
    // give one frame each, and a third call none.
    reader.append(frame.mid(3) + frame);
    for (int i = 0; i < 2; ++i) {
        const std::optional<CastFrame> read = reader.next();
        ASSERT_TRUE(read);
        EXPECT_EQ(read->source, u"sender-0"_s);
        EXPECT_EQ(read->ns, u"urn:x"_s);
        EXPECT_EQ(read->payload, "{\"type\":\"PING\"}");
    }
    EXPECT_FALSE(reader.next());

    // Only the length has arrived, one byte above the maximum. The reader must throw now, not wait
    // and collect a body of that size.
    QByteArray huge(4, '\0');
    qToBigEndian<quint32>(CastFrameReader::maxFrameSize + 1, huge.data());
    reader.append(huge);
    EXPECT_THROW(reader.next(), CastError);

    // A new reader is needed, as the first still holds the rejected length. Here the length of 3
    // is right and the message is wrong: every 0xff announces a further byte of the number, so the
    // number does not end.
    CastFrameReader garbage;
    QByteArray junk(4, '\0');
    qToBigEndian<quint32>(3, junk.data());
    garbage.append(junk + "\xff\xff\xff");
    EXPECT_THROW(garbage.next(), CastError);
}

// ---- a real DLNA renderer, inside a private network namespace ----

// A fresh machine gets no recommended packages: the renderer's GStreamer
// elements must be named when they are missing, not end in its bare abort.
TEST(RendererPeerPackages, NamesThePackagesOfMissingElements)
{
    // An empty plugin folder makes the elements look uninstalled. The registry gets a file of its
    // own because GStreamer caches the plugins it found earlier, and that cache could still list
    // them.
    QTemporaryDir empty;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"GST_PLUGIN_SYSTEM_PATH_1_0"_s, empty.path());
    environment.insert(u"GST_PLUGIN_PATH_1_0"_s, empty.path());
    environment.insert(u"GST_REGISTRY_1_0"_s, empty.filePath(u"registry.bin"_s));
    EXPECT_EQ(peertest::missingRendererPackages(environment),
        (QStringList { u"gstreamer1.0-plugins-base"_s, u"gstreamer1.0-plugins-good"_s }));
}

// Runs a real renderer as a child process and keeps the description it serves in `device`.
class RendererPeer : public testing::Test
{
protected:
    // Starts the renderer and waits until it answers. A false result means that `device` is not
    // filled in, so tests must stop there.
    bool startRenderer()
    {
        const QString failure = peertest::startRenderer(renderer, u"5a3c1f00-0000-4000-8000-000000000001"_s);
        if (!failure.isEmpty()) {
            ADD_FAILURE() << failure.toStdString();
            return false;
        }
        // A running process may not be listening yet. A failed fetch throws, is taken as "not
        // ready", and is tried again for up to ten seconds.
        UpnpControlPoint control(http);
        const QUrl location(u"http://127.0.0.1:49494/description.xml"_s);
        return waitUntil(
            [&] {
                try {
                    device = runTask(control.loadDeviceDescription(location), 5s);
                    return true;
                } catch (const std::exception&) {
                    return false;
                }
            },
            10s);
    }

    QTemporaryDir folder;
    peertest::PeerProcess renderer;
    HttpClient http;
    UpnpDeviceDescription device;
};

// Plays one tone through a whole session: load, play, pause, seek and volume. Each step is
// confirmed by asking the renderer, not by the layer's state alone.
TEST_F(RendererPeer, LoadsPlaysPausesSeeksAndSetsTheVolume)
{
    // True means that the test was run again inside a private network, so this copy ends without
    // starting anything. Being alone there is what makes the renderer's fixed port usable.
    if (peertest::rerunInPrivateNetwork())
        return;
    peertest::FileOrigin origin;
    const QByteArray tone = peertest::makeTone(folder.path(), u"tone.mp3"_s, 6);
    ASSERT_FALSE(tone.isEmpty());
    origin.add(u"/tone.mp3"_s, tone);
    ASSERT_TRUE(startRenderer()) << renderer.output().constData();
    EXPECT_EQ(device.friendlyName, u"Tolvane Test"_s);

    QStringList lines;
    CastLayer layer(http, [&](const QString& line) { lines.append(line); });
    layer.dlnaBackend().setCurrentDevice(device);
    layer.setCurrentCastBackendIndex(0);
    layer.castConnectionState().set(CastState::connected);

    const CastMediaData data { u"Salt & <Pepper>"_s, u"Album"_s, u"Artist"_s };
    runTask(layer.castAudioFromUrl(origin.url(u"/tone.mp3"_s), data));
    EXPECT_EQ(layer.castPlaybackState().value(), RendererState::playing);

    // Polls, because the time a real renderer needs to begin playing varies. A missing position
    // counts as "not yet" and does not end the wait.
    const auto positionAtLeast = [&](std::chrono::milliseconds least) {
        return waitUntil(
            [&] {
                const std::optional<std::chrono::milliseconds> p = runTask(layer.castGetPosition());
                return p && *p >= least;
            },
            8s);
    };
    EXPECT_TRUE(positionAtLeast(1s)) << lines.join(u'\n').toStdString() << renderer.output().constData();

    // The renderer stored the description as sent: the title came through as text.
    // None once the renderer has gone: the test then stops here, in one piece.
    const std::optional<UpnpService> found = runTask(layer.dlnaBackend().findAvTransportService(device));
    ASSERT_TRUE(found) << renderer.output().constData();
    const UpnpService transport = *found;
    // Asks the renderer for what it stored, past the layer. The title has been escaped twice on
    // its way and must come back with its "&" and "<" intact.
    const QMap<QString, QString> mediaInfo = runTask(
        layer.dlnaBackend().controlPoint().invoke(transport, u"GetMediaInfo"_s, { { u"InstanceID"_s, u"0"_s } }));
    EXPECT_EQ(readDidlLiteItem(mediaInfo.value(u"CurrentURIMetaData"_s)).value(u"title"_s), data.title);
    EXPECT_EQ(mediaInfo.value(u"CurrentURI"_s), origin.url(u"/tone.mp3"_s));

    runTask(layer.castPause());
    EXPECT_EQ(layer.castPlaybackState().value(), RendererState::paused);
    const std::optional<std::chrono::milliseconds> paused = runTask(layer.castGetPosition());
    ASSERT_TRUE(paused);
    // Positions come in whole seconds, so the wait is longer than one: a renderer that went on
    // playing would show a different value.
    QTest::qWait(1500);
    EXPECT_EQ(runTask(layer.castGetPosition()), paused);

    runTask(layer.castSetPosition(4s));
    runTask(layer.castPlay());
    EXPECT_TRUE(positionAtLeast(4s)) << lines.join(u'\n').toStdString();

    runTask(layer.dlnaBackend().setVolume(40));
    EXPECT_EQ(runTask(layer.dlnaBackend().getVolume()), 40);
    EXPECT_TRUE(lines.filter(u"Error"_s).isEmpty()) << lines.join(u'\n').toStdString();
    // The renderer's output is long, so it is printed only if something failed.
    if (testing::Test::HasFailure())
        std::fputs(renderer.output().constData(), stderr);
}

// ---- a real Cast receiver built on castv2 ----

// The receiver's package is installed once per build tree. The tests of this
// suite run in parallel, so one installs while the others wait on the lock,
// and an install is used only once a marker says it loads.
QString installCastPackage(const QString& nodeDir)
{
    QDir().mkpath(nodeDir);
    QLockFile lock(nodeDir + u"/install.lock"_s);
    // Zero turns off the age limit of the lock. An install may take minutes, and with the default
    // of 30 seconds a waiting test could take the lock for a leftover.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(300000))
        return u"the install lock of %1 was not taken"_s.arg(nodeDir);
    // Looked up while holding the lock, so a test that waited finds the finished install of the
    // one before and returns at once.
    const QString marker = nodeDir + u"/castv2.installed"_s;
    if (QFile::exists(marker))
        return {};
    // Runs one command in the package folder. The result is empty on success and otherwise a
    // message with the command's output, errors included, since both channels are merged.
    const auto run = [&](const QString& program, const QStringList& arguments) -> QString {
        QProcess child;
        child.setWorkingDirectory(nodeDir);
        child.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Lets node find the package in this folder whatever the working directory of the script
        // is.
        environment.insert(u"NODE_PATH"_s, nodeDir + u"/node_modules"_s);
        child.setProcessEnvironment(environment);
        child.start(program, arguments);
        const bool finished = child.waitForFinished(240000);
        const QByteArray output = child.readAll();
        // `finished` is false for a program that could not start as well as for one that ran out
        // of time. The exit status is checked before the code, as the code means nothing after a
        // crash.
        if (finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
            return {};
        return u"%1 %2 failed:\n%3"_s.arg(program, arguments.join(u' '), QString::fromUtf8(output));
    };
    // Without a package file of its own, npm installs into the nearest folder
    // above that has one, wherever the build tree happens to sit.
    QString failure;
    // The file object lives until the end of this if statement, so the content is written and the
    // file closed before npm reads it.
    if (QFile manifest(nodeDir + u"/package.json"_s);
        !manifest.open(QIODevice::WriteOnly) || manifest.write(R"({"name":"cast-receiver-peer","private":true})") < 0)
        failure = u"cannot write the package file in "_s + nodeDir;
    if (failure.isEmpty())
        failure = run(
            u"npm"_s, { u"install"_s, u"--prefix"_s, nodeDir, u"--no-audit"_s, u"--no-fund"_s, u"castv2@0.1.10"_s });
    if (failure.isEmpty())
        failure = run(u"node"_s, { u"-e"_s, u"require('castv2')"_s });
    // The marker comes last, after node has loaded the package. An install that broke off leaves
    // no marker, and the next test does it again.
    if (failure.isEmpty()) {
        QFile file(marker);
        if (!file.open(QIODevice::WriteOnly))
            failure = u"cannot write "_s + marker;
    }
    return failure;
}

// Starts a Cast receiver in Node with a new key and certificate for each test. Its standard output
// is both the sign that it is ready and the record of the messages it got.
class CastReceiverPeer : public testing::Test
{
protected:
    // closeOn: a request type the receiver answers by closing the connection.
    bool startReceiver(const QString& closeOn = {})
    {
        const QString nodeDir = QStringLiteral(TOLVANE_NODE_DIR);
        if (const QString failure = installCastPackage(nodeDir); !failure.isEmpty()) {
            ADD_FAILURE() << failure.toStdString();
            return false;
        }
        // Cast connections use TLS, so the receiver needs a certificate. A self-signed one is made
        // in the temporary folder and vanishes with it.
        QProcess openssl;
        openssl.setWorkingDirectory(folder.path());
        openssl.start(u"openssl"_s,
            { u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s, u"key.pem"_s, u"-out"_s,
                u"cert.pem"_s, u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=test-receiver"_s });
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"NODE_PATH"_s, nodeDir + u"/node_modules"_s);
        // The output is searched for "LISTENING " and for messages, so errors are kept on their
        // own channel and used in the failure text.
        receiver.process().setProcessChannelMode(QProcess::SeparateChannels);
        QStringList arguments { QStringLiteral(TOLVANE_PLAYBACK_TEST_DIR) + u"/cast_receiver.js"_s,
            folder.filePath(u"key.pem"_s), folder.filePath(u"cert.pem"_s) };
        if (!closeOn.isEmpty())
            arguments.append(closeOn);
        if (!receiver.start(u"node"_s, arguments, environment))
            return false;
        const bool listening = waitUntil(
            [&] {
                // Output arrives in pieces, so it is collected and the whole is searched each
                // time.
                log += receiver.process().readAllStandardOutput();
                return log.contains("LISTENING ");
            },
            20s);
        if (listening)
            port = quint16(log.mid(log.indexOf("LISTENING ") + 10).split('\n').first().trimmed().toUInt());
        else
            ADD_FAILURE() << "the receiver did not listen; it wrote:\n"
                          << receiver.process().readAllStandardError().constData();
        return listening && port != 0;
    }
    void TearDown() override
    {
        if (HasFailure())
            std::fprintf(stderr, "the receiver wrote:\n%s\n", received().constData());
    }
    // Adds what has arrived since the last call and returns the record from the start. Counts
    // taken from it are therefore totals for the whole test.
    QByteArray received()
    {
        log += receiver.process().readAllStandardOutput();
        return log;
    }

    QTemporaryDir folder;
    peertest::PeerProcess receiver;
    QByteArray log;
    quint16 port = 0;
};

// Takes a sender and the layer through a full session, then checks the receiver's record of it.
// The sender is declared before the layer, which only gets a pointer to it.
TEST_F(CastReceiverPeer, ConnectsLaunchesLoadsAndControlsPlayback)
{
    ASSERT_TRUE(startReceiver()) << receiver.output().constData();
    ChromecastSender sender;
    // Short enough for several heartbeats to fall into the wait below, so that a PING must show up
    // in the record.
    sender.heartbeatInterval = 300ms;
    runTask(sender.connectToReceiver(u"127.0.0.1"_s, port));
    ASSERT_TRUE(sender.isConnected());

    HttpClient http;
    QStringList lines;
    CastLayer layer(http, [&](const QString& line) { lines.append(line); });
    layer.chromecastBackend().attachSender(&sender);
    layer.setCurrentCastBackendIndex(1);
    layer.castConnectionState().set(CastState::connected);

    // The load needs a running application: launching it gives the transport id to which media
    // messages are addressed.
    runTask(sender.launch());
    EXPECT_EQ(sender.transportId(), u"transport-1"_s);
    runTask(layer.castAudioFromUrl(u"http://127.0.0.1:9/a.mp3"_s, { u"Title & more"_s, u"Album"_s, u"Artist"_s }));
    EXPECT_EQ(layer.castPlaybackState().value(), RendererState::playing);
    EXPECT_EQ(sender.mediaSessionId(), 7);
    ASSERT_TRUE(sender.lastMediaStatus());
    EXPECT_EQ(sender.lastMediaStatus()->value(u"media"_s).toObject().value(u"title"_s).toString(), u"Title & more"_s);

    // The current time moves with the receiver's clock.
    QTest::qWait(1200);
    // The sender holds the latest status it received, so a new one is requested before the
    // position is read. An empty position would fail the check too, as an empty optional compares
    // less than any value.
    runTask(sender.getStatus());
    EXPECT_GE(runTask(layer.castGetPosition()), std::optional(1000ms));

    runTask(layer.castPause());
    EXPECT_EQ(sender.lastMediaStatus()->value(u"playerState"_s).toString(), u"PAUSED"_s);
    // Seeking works in whole seconds: 30.5 s is sent as 30, and the position read back is 30000
    // ms.
    runTask(layer.castSetPosition(30500ms));
    EXPECT_EQ(runTask(layer.castGetPosition()), std::optional(30000ms));
    runTask(layer.castPlay());
    EXPECT_EQ(sender.lastMediaStatus()->value(u"playerState"_s).toString(), u"PLAYING"_s);
    runTask(sender.setVolume(0.25));
    runTask(sender.stop());
    // The layer prints when something goes wrong, so no lines means that every command so far was
    // accepted.
    EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();

    const QByteArray seen = received();
    EXPECT_THAT(seen.toStdString(), HasSubstr("\"type\":\"PING\""));
    EXPECT_THAT(seen.toStdString(), HasSubstr("\"currentTime\":30"));
    EXPECT_THAT(seen.toStdString(), HasSubstr("\"level\":0.25"));
    EXPECT_THAT(seen.toStdString(), HasSubstr("\"contentType\":\"audio/mp3\""));
    // Only the four channel namespaces ever travel over the connection.
    for (const QByteArray& line : seen.split('\n')) {
        if (!line.startsWith("GOT "))
            continue;
        // "tp." covers two of the channels, connection and heartbeat. The space after the other
        // two names marks their end, so a longer name would not match.
        EXPECT_TRUE(line.contains("urn:x-cast:com.google.cast.tp.") || line.contains("com.google.cast.receiver ")
            || line.contains("com.google.cast.media "))
            << line.constData();
    }

    // A load the receiver refuses ends the cast: no play follows.
    runTask(layer.castPause());
    // Earlier plays are already on record, so the count is compared before and after. The pause
    // above matters: while playing, the layer would refuse a play by itself, and the test would
    // prove nothing about the failed load.
    const qsizetype before = received().count("\"type\":\"PLAY\"");
    runTask(layer.castAudioFromUrl(u"http://127.0.0.1:9/fail.mp3"_s, {}));
    EXPECT_EQ(received().count("\"type\":\"PLAY\""), before);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains(u"LOAD_FAILED"_s); }));
}

// A receiver switched off mid-cast: its socket reports the error and the
// disconnection at once, and the waiting request ends once, with an error.
TEST_F(CastReceiverPeer, AReceiverThatClosesDuringARequestFailsItOnce)
{
    // The receiver closes the connection on LOAD, so connecting and launching still work and the
    // break comes in the middle of a request.
    ASSERT_TRUE(startReceiver(u"LOAD"_s)) << receiver.output().constData();
    ChromecastSender sender;
    runTask(sender.connectToReceiver(u"127.0.0.1"_s, port));
    runTask(sender.launch());
    int disconnections = 0;
    QObject::connect(&sender, &ChromecastSender::disconnected, [&] { ++disconnections; });

    try {
        // Calls the sender directly, because the layer would turn the exception into a printed
        // line. Without an exception the next line records the failure.
        runTask(sender.load(u"http://127.0.0.1:9/a.mp3"_s, u"A"_s, u"audio/mpeg"_s));
        ADD_FAILURE() << "the load should fail";
    } catch (const CastError& error) {
        EXPECT_THAT(error.message().toStdString(), HasSubstr("closed the connection"));
    }
    // The receiver's own line may come after the closed socket is seen here.
    EXPECT_TRUE(waitUntil([&] { return received().contains("CLOSED LOAD"); }, 20s)) << received().constData();
    // Whatever the two socket signals left posted runs now.
    QTest::qWait(200);
    // Checked after the short wait, so that a second disconnection signal still on its way would
    // be counted.
    EXPECT_FALSE(sender.isConnected());
    EXPECT_EQ(disconnections, 1);
}

} // namespace
