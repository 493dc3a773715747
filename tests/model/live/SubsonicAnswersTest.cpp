// The Subsonic readers on answers of a real Subsonic server on loopback, in XML
// and in JSON (see tests/scripts/supysonic for the music it serves).

#include "model/AlbumReaders.h"
#include "model/ArtistReaders.h"
#include "model/EntityReaders.h"
#include "model/SongReaders.h"
#include "model/XmlElement.h"
#include "support/SupysonicPeer.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSet>
#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Serves as the list of allowed titles and, by its size, as the expected song count: an answer
// must hold exactly seven songs.
const QSet<QString> generatedTitles { u"Morning Tide"_s, u"Salt Wind"_s, u"Low Water"_s, u"Gull Song"_s, u"Lantern"_s,
    u"Ember"_s, u"Updraft"_s };

// Each test fetches an answer with get() and hands the entries to the readers through readEach;
// the XML test first unpacks them with xmlItems().
class SubsonicAnswers : public testing::Test
{
protected:
    void SetUp() override
    {
        // A port of 0 means that no peer was found. The fatal assertion in SetUp then keeps the
        // test body from running.
        port = supysonicPeerPort();
        // CTest starts the peer; run by hand, start tests/scripts/supysonic/start.sh <folder> first.
        ASSERT_GT(port, 0) << "no Subsonic peer running (state folder " << supysonicStateDir().toStdString() << ")";
        // The peer is on loopback, so requests must not be sent through a proxy configured on the
        // machine.
        network.setProxy(QNetworkProxy::NoProxy);
    }

    // Turns an asynchronous request into a blocking call and returns the whole body. The tests can
    // therefore read top to bottom, at the price of running an event loop inside the call.
    QByteArray get(const QString& view, const QList<std::pair<QString, QString>>& parameters, bool json = false)
    {
        QUrl url(u"http://127.0.0.1:%1/rest/%2.view"_s.arg(port).arg(view));
        QUrlQuery query;
        query.addQueryItem(u"u"_s, u"alice"_s);
        query.addQueryItem(u"p"_s, u"s3cr3t!"_s);
        query.addQueryItem(u"v"_s, u"1.10.2"_s);
        query.addQueryItem(u"c"_s, u"tolvane-tests"_s);
        // The format is sent for JSON alone; without it the answer comes back as XML, which
        // xmlItems() expects.
        if (json)
            query.addQueryItem(u"f"_s, u"json"_s);
        for (const auto& [key, value] : parameters)
            query.addQueryItem(key, value);
        url.setQuery(query);
        // The caller owns the reply of a QNetworkAccessManager; the pointer frees it after
        // readAll() has copied the body out.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
        QEventLoop loop;
        // Must be connected before exec(), since finished is what ends the loop.
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and can't
        // be used in a function that returns one.
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
        return reply->readAll();
    }

    // Gives copies of the entries named item inside the element named list. An unreadable answer,
    // a status other than ok or a missing container all give an empty list, so the callers' size
    // checks are what report them.
    QList<XmlElement> xmlItems(const QByteArray& answer, QStringView list, QStringView item)
    {
        const std::optional<XmlElement> root = parseXmlDocument(answer);
        if (!root || root->attribute(u"status") != u"ok")
            return {};
        QList<XmlElement> items;
        if (const XmlElement* container = root->firstChild(list)) {
            // Songs and albums are direct children of their container; for artists the loop over
            // the index elements finds the entries.
            for (const XmlElement* child : container->childrenNamed(item))
                items.append(*child);
            // Artist lists nest their entries in index elements.
            for (const XmlElement* index : container->childrenNamed(u"index")) {
                for (const XmlElement* child : index->childrenNamed(item))
                    items.append(*child);
            }
        }
        return items;
    }

    int port = 0;
    QNetworkAccessManager network;
};

} // namespace

TEST_F(SubsonicAnswers, XmlSongsAlbumsAndArtistsReadWhole)
{
    // A size of 50 is above the seven songs expected, so the random pick returns the whole
    // library, in any order. The checks therefore use set membership and not positions.
    const QList<XmlElement> songElements
        = xmlItems(get(u"getRandomSongs"_s, { { u"size"_s, u"50"_s } }), u"randomSongs", u"song");
    const QList<Song> songs
        = readEach(songElements, [](const XmlElement& e) { return songFromSubsonicChild(e, u"srv"_s); });
    ASSERT_EQ(songs.size(), generatedTitles.size());
    for (const Song& song : songs) {
        EXPECT_TRUE(generatedTitles.contains(song.title)) << song.title.toStdString();
        EXPECT_FALSE(song.id.isEmpty());
        EXPECT_FALSE(song.albumId.isEmpty());
        EXPECT_EQ(song.artists.size(), 1);
        EXPECT_TRUE(song.suffix.has_value());
        EXPECT_GT(song.size, 0);
        EXPECT_TRUE(song.createTime.has_value());
        // Holds because these titles have neither digits nor Chinese characters: a digit run would
        // be padded to ten places, as in "track 0000000007".
        EXPECT_EQ(song.titleAlpha, song.title.toLower());
    }

    const QList<XmlElement> albumElements
        = xmlItems(get(u"getAlbumList2"_s, { { u"type"_s, u"alphabeticalByName"_s }, { u"size"_s, u"50"_s } }),
            u"albumList2", u"album");
    const QList<Album> albums
        = readEach(albumElements, [](const XmlElement& e) { return albumFromSubsonic(e, u"srv"_s); });
    ASSERT_EQ(albums.size(), 3);
    QSet<QString> albumTitles;
    for (const Album& album : albums) {
        albumTitles.insert(album.title);
        EXPECT_EQ(album.coverArtId, album.id);
        EXPECT_GT(album.songCount, 0);
    }
    EXPECT_EQ(albumTitles, (QSet<QString> { u"Harbour Lights"_s, u"Quiet Hours"_s, u"Paper Kites"_s }));

    const QList<XmlElement> artistElements = xmlItems(get(u"getArtists"_s, {}), u"artists", u"artist");
    const QList<Artist> artists
        = readEach(artistElements, [](const XmlElement& e) { return artistFromSubsonic(e, u"srv"_s); });
    ASSERT_GE(artists.size(), 3);
    for (const Artist& artist : artists) {
        EXPECT_FALSE(artist.itemId.isEmpty());
        // Works for names that start with a plain Latin letter; an index letter for a digit or an
        // accented letter would be "#".
        EXPECT_EQ(artist.indexType, artist.name.left(1).toUpper()) << artist.name.toStdString();
    }
}

TEST_F(SubsonicAnswers, JsonSongsReadWhole)
{
    // Invalid JSON or a missing key gives an empty object at each step, so a bad answer ends up as
    // a failed status check below.
    const QJsonObject answer = QJsonDocument::fromJson(get(u"getRandomSongs"_s, { { u"size"_s, u"50"_s } }, true))
                                   .object()
                                   .value(u"subsonic-response")
                                   .toObject();
    ASSERT_EQ(answer.value(u"status").toString(), u"ok"_s);
    const QJsonArray items = answer.value(u"randomSongs").toObject().value(u"song").toArray();
    const QList<Song> songs
        = readEach(items, [](const QJsonObject& item) { return songFromSubsonicEntry(item, u"srv"_s); });
    ASSERT_EQ(songs.size(), generatedTitles.size());
    for (const Song& song : songs) {
        EXPECT_TRUE(generatedTitles.contains(song.title)) << song.title.toStdString();
        EXPECT_FALSE(song.albumId.isEmpty());
        EXPECT_GT(song.duration, 0);
        EXPECT_TRUE(song.track.has_value());
    }
}
