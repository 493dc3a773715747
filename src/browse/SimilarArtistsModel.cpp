/*
 * Fills the list of artists the server names as similar to one artist and opens the page of the
 * one chosen. A load asks the server for the artist's details, then builds two parallel lists in
 * one pass: full artists in m_loaded and shown rows in m_rows. A row index from the view also
 * picks the artist to open, so both lists must be refilled together and in the same order.
 */
#include "browse/SimilarArtistsModel.h"

#include "browse/SongLists.h"
#include "core/Log.h"
#include "core/Pinyin.h"
#include "servers/MusicServerClient.h"
#include "servers/http/MSError.h"

using namespace Qt::StringLiterals;

QString placeholderLetter(const QString& name)
{
    // front() needs a non-empty string, so the empty name is answered first.
    if (name.isEmpty())
        return u"#"_s;
    const char16_t first = name.front().unicode();
    if (hasPinyinInitial(first))
        return QString(QChar(pinyinInitial(first))).toUpper();
    // A character outside the basic plane keeps both of its halves.
    return name.front().isHighSurrogate() ? name.left(2) : name.left(1).toUpper();
}

SimilarArtistsModel::SimilarArtistsModel(QObject* parent)
    : ArtistTabModel(u"相似歌手加载失败："_s, parent)
    , m_rows(new BrowseRows<SimilarArtistRow>(
          {
              { "itemId", [](const SimilarArtistRow& r) { return r.itemId; } },
              { "name", [](const SimilarArtistRow& r) { return r.name; } },
              { "imageUrl", [](const SimilarArtistRow& r) { return r.imageUrl; } },
              { "letter", [](const SimilarArtistRow& r) { return r.letter; } },
          },
          this))
{
}

QCoro::Task<void> SimilarArtistsModel::loadSimilarArtists()
{
    // The model may be destroyed while the request is under way, so this pointer is checked before
    // a member is touched again.
    QPointer<SimilarArtistsModel> self(this);
    const std::shared_ptr<MusicServerClient> client = m_sources.client();
    const bool usable = m_sources.connectivity->networkUsable();
    if (!client || !usable) {
        m_rows->setStatus(ListModelBase::Status::end);
        co_return;
    }
    setLoading(true);
    m_rows->setStatus(ListModelBase::Status::loading);
    std::optional<Artist> detail;
    try {
        detail = co_await client->getArtistDetail(m_artistId);
    } catch (const std::exception& error) {
        // A failed answer ends as an empty list, never as a list still loading.
        logError(u"相似歌手加载失败："_s + errorText(error));
    }
    if (!self)
        co_return;
    m_loaded.clear();
    QList<SimilarArtistRow> rows;
    // After a failed request detail is still empty: the loop is skipped, and the rows of an
    // earlier load are cleared all the same.
    if (detail && detail->similarArtists) {
        for (const Artist& similar : *detail->similarArtists) {
            const LibraryArtist artist = libraryArtistFromArtist(similar);
            m_loaded.append(artist);
            rows.append({ artist.itemId, artist.name, artist.artistImageUrl.value_or(QString()),
                placeholderLetter(artist.name) });
        }
    }
    m_rows->clear();
    m_rows->appendRows(rows);
    setLoading(false);
    m_rows->setStatus(ListModelBase::Status::end);
}

void SimilarArtistsModel::open(int index, const QUrl& portrait, bool dark)
{
    // An index outside the loaded artists, such as any index before the first load, does nothing.
    if (index >= 0 && index < m_loaded.size())
        openArtistPage(m_browse, m_loaded.at(index), portrait, dark);
}
