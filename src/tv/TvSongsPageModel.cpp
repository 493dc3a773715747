/*
 * Turns a source map of loose values into the desktop songs page's route, and answers focus and
 * play-mode questions from the same map. The stored mode is looked up by the source's type, so
 * setSource has to come before the other calls.
 */
#include "tv/TvSongsPageModel.h"

#include "core/Log.h"
#include "core/ViewModelTask.h"

using namespace Qt::StringLiterals;

TvSongsPageModel::TvSongsPageModel(QObject* parent)
    : SongListPageModel(parent)
{
}

void TvSongsPageModel::setSource(const QVariantMap& source)
{
    if (m_source == source)
        return;
    m_source = source;
    QMap<QString, QString> texts;
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        texts.insert(it.key(), it.value().toString());
    // m_source is already the new one here, so a listener woken by the route reads the matching
    // sourceType().
    setRoute(SongsRoute { pageInfoFromQuery(texts), {} });
    Q_EMIT sourceChanged();
}

PlayMode TvSongsPageModel::storedMode() const
{
    return lists() ? lists()->playModeFor(sourceType()) : PlayMode::all;
}

int TvSongsPageModel::coverEntryPosition() const
{
    return storedMode() == PlayMode::all ? 0 : 2;
}

int TvSongsPageModel::entryRow(bool embedded) const
{
    if (embedded)
        return HeaderRow;
    return sourceType() == u"folder"_s ? ListRow : CoverRow;
}

void TvSongsPageModel::playWithMode(bool shuffle)
{
    SongListController* list = controller();
    if (!list || !lists())
        return;
    const PlayMode wanted = shuffle ? PlayMode::shuffle : PlayMode::all;
    // A kind that keeps no mode of its own still plays the way the button says.
    const bool stored = lists()->storePlayMode(sourceType(), wanted);
    list->setPlayMode(stored ? storedMode() : wanted);
    Q_EMIT headerChanged();
    // The source is unchanged, but coverEntryPosition depends on the stored mode and notifies
    // through this signal.
    Q_EMIT sourceChanged();
    startTask(this, list->playSongList(0), u"播放歌曲列表失败："_s);
}
