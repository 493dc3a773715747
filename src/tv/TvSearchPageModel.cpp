/*
 * Runs the remote's search from typed text to shown rows. setText schedules runTvSearch on the
 * browse side's timer, runTvSearch starts the library query, and searchDone fills the artist,
 * album and song rows and updates the flags that the page's visible parts derive from. The song
 * controller is built once, when both the QML properties and the song lists are ready.
 * m_lastKeyword ties an answer to the search that is still wanted.
 */
#include "tv/TvSearchPageModel.h"

#include <QCoreApplication>

#include "browse/SongRowMenu.h"
#include "browse/SongRows.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"

using namespace Qt::StringLiterals;

TvSearchPageModel::TvSearchPageModel(QObject* parent)
    : QObject(parent)
    , m_artists(makeArtistTiles(this))
    , m_albums(makeAlbumTiles(this))
{
}

TvSearchPageModel::~TvSearchPageModel()
{
    // The scheduled callback captures this, and the browse side may outlive the page, so a pending
    // search must be cancelled here.
    if (m_browse)
        m_browse->cancel(&m_searchTimer);
}

void TvSearchPageModel::setBrowse(Browse* browse)
{
    if (m_browse == browse)
        return;
    if (m_browse) {
        // The pending timer belongs to the old browse side, so it has to be cancelled there before
        // the pointer changes.
        m_browse->cancel(&m_searchTimer);
        disconnect(m_browse, nullptr, this, nullptr);
    }
    m_browse = browse;
    if (m_browse)
        connect(m_browse, &Browse::searchHistoryChanged, this, &TvSearchPageModel::stateChanged);
    Q_EMIT browseChanged();
    // The history comes with the browse side.
    Q_EMIT stateChanged();
    start();
}

void TvSearchPageModel::setLists(SongLists* lists)
{
    if (m_lists == lists)
        return;
    m_lists = lists;
    Q_EMIT browseChanged();
    start();
}

void TvSearchPageModel::componentComplete()
{
    m_complete = true;
    start();
}

void TvSearchPageModel::start()
{
    // setBrowse, setLists and componentComplete all call this, in whatever order QML sets things
    // up. The controller test makes it build only once, so lists set later do not replace it.
    if (!m_complete || !m_lists || m_controller)
        return;
    m_controller = makeSearchSongList(m_lists->listContext(), m_songSource, this);
    Q_EMIT controllerChanged();
}

void TvSearchPageModel::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    if (m_browse)
        m_browse->schedule(
            searchDelayMs,
            [this] {
                // Zeroed first because this timer has fired and there is nothing left to cancel.
                m_searchTimer = 0;
                runTvSearch();
            },
            &m_searchTimer);
}

QStringList TvSearchPageModel::history() const
{
    return m_browse ? m_browse->searchHistory() : QStringList {};
}

bool TvSearchPageModel::showHistory() const
{
    // Emptying the text is not enough to bring the history back while a result is still held.
    return m_text.isEmpty() && !m_searching && !hasResult() && !history().isEmpty();
}

void TvSearchPageModel::runTvSearch()
{
    const QString text = m_text;
    if (text.isEmpty()) {
        // The last result stays on screen.
        m_searching = false;
        m_searched = false;
        Q_EMIT stateChanged();
        return;
    }
    // The keyword searched last is not searched again: typing "ab", "abc" and back to "ab" within
    // the delay starts nothing new.
    if (text == m_lastKeyword || !m_browse || !m_browse->hasClient() || !m_browse->context().searchLibrary)
        return;
    m_lastKeyword = text;
    m_searching = true;
    m_searched = false;
    // From here until the answer arrives, openArtist and openAlbum find no result and ignore taps.
    m_result.reset();
    Q_EMIT stateChanged();
    startTask<QObject*, SearchResult>(
        this, m_browse->context().searchLibrary(text),
        [this, text](SearchResult found) { searchDone(text, std::move(found)); },
        [this, text](const TaskFailure& failure) {
            logUnhandledTaskFailure(failure);
            // A failure counts as an empty answer, so the searching state ends and noData becomes
            // true.
            searchDone(text, {});
        });
}

void TvSearchPageModel::searchDone(const QString& keyword, SearchResult found)
{
    // An answer for an older keyword does not end the newer search.
    if (keyword != m_lastKeyword)
        return;
    m_searching = false;
    m_searched = true;
    // Songs known only by their ids count as a find too.
    const bool any
        = !found.songs.isEmpty() || !found.moreSongIds.isEmpty() || !found.albums.isEmpty() || !found.artists.isEmpty();
    if (any) {
        // The rows are filled before the result is moved away, and both happen before stateChanged
        // tells the page to look.
        showSearchResult(found, keyword, m_artists, m_albums, m_controller, m_songSource.get());
        m_result = std::move(found);
    }
    Q_EMIT stateChanged();
}

void TvSearchPageModel::submit()
{
    if (m_browse && !m_text.isEmpty())
        m_browse->addSearchHistory(m_text);
}

void TvSearchPageModel::searchHistoryEntry(const QString& keyword)
{
    // A search still waiting for typed text would otherwise run after this one. The text is also
    // set directly, because setText would schedule another delayed search.
    if (m_browse)
        m_browse->cancel(&m_searchTimer);
    if (m_text != keyword) {
        m_text = keyword;
        Q_EMIT textChanged();
    }
    runTvSearch();
}

void TvSearchPageModel::removeHistoryEntry(const QString& keyword)
{
    if (!m_browse)
        return;
    m_browse->removeSearchHistory(keyword);
    if (m_browse->context().showSuccessToast)
        m_browse->context().showSuccessToast(QCoreApplication::translate("TvSearchPageModel", "Delete Success"));
}

void TvSearchPageModel::openArtist(int index)
{
    // The index comes from a row on screen, which may be older than the current result, so it is
    // checked against the stored list.
    if (m_browse && m_result && index >= 0 && index < m_result->artists.size())
        openArtistPage(m_browse, m_result->artists.at(index), QUrl(), true);
}

void TvSearchPageModel::openAlbum(int index)
{
    if (m_browse && m_result && index >= 0 && index < m_result->albums.size())
        m_browse->push(albumSongsLocation(m_result->albums.at(index)));
}

void TvSearchPageModel::tapSong(int index)
{
    tapSongRow(m_controller, index);
}

void TvSearchPageModel::openSongMenu(int index)
{
    openSongRowMenu(this, m_actions, m_controller, index);
}

QString TvSearchPageModel::rowNumber(int index)
{
    // Row 0 is labelled as number 1.
    return formatCompactCount(index + 1);
}
