/*
 * Collects the artist id, the list services and the shown state in whatever order they are set,
 * and runs the derived tab's load() the first time all of them are there.
 */
#include "browse/ArtistTabModel.h"

#include "core/ViewModelTask.h"

ArtistTabModel::ArtistTabModel(QString failureLog, QObject* parent)
    : QObject(parent)
    , m_failureLog(std::move(failureLog))
{
}

void ArtistTabModel::setLists(SongLists* lists)
{
    if (m_lists == lists)
        return;
    m_lists = lists;
    // Done before start(), because load() may begin at once with these sources. A null list leaves
    // the earlier ones in place.
    if (lists)
        m_sources = lists->services().artistInfo;
    Q_EMIT sourcesChanged();
    start();
}

void ArtistTabModel::setBrowse(Browse* browse)
{
    if (m_browse == browse)
        return;
    m_browse = browse;
    Q_EMIT sourcesChanged();
}

void ArtistTabModel::setArtistId(const QString& id)
{
    if (m_artistId == id)
        return;
    m_artistId = id;
    Q_EMIT sourcesChanged();
    start();
}

void ArtistTabModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT sourcesChanged();
    start();
}

void ArtistTabModel::componentComplete()
{
    m_complete = true;
    start();
}

void ArtistTabModel::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void ArtistTabModel::start()
{
    if (!m_complete || !m_active || m_started || !m_lists || m_artistId.isEmpty())
        return;
    // Set before the load begins, so a property change during it cannot start a second one.
    m_started = true;
    startTask(this, load(), m_failureLog);
}
