#include "browse/SongListPageModel.h"

#include "browse/SongLists.h"
#include "core/Log.h"
#include "core/ViewModelTask.h"
#include "shell/RouteTable.h"
#include "shell/SongActions.h"

using namespace Qt::StringLiterals;

namespace {

PageInfo pageInfoOf(const QVariantMap& arguments)
{
    const QVariantMap texts = arguments.value(u"pageInfo"_s).toMap();
    QMap<QString, QString> query;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        query.insert(it.key(), it.value().toString());
    return pageInfoFromQuery(query);
}

QCoro::Task<void> showSongMenu(QPointer<SongActions> actions, QPointer<SongListController> list,
    QPointer<PlaylistActions> playlists, QString rowId, bool removable)
{
    if (!actions || !list)
        co_return;
    const std::optional<LibrarySong> song = co_await list->findSong(rowId);
    if (!song || !actions)
        co_return;
    const QVariantMap properties { { u"song"_s, QVariant::fromValue(*song) }, { u"showRemove"_s, removable } };
    const std::optional<QVariant> choice = co_await actions->showPanel(u"SongActionSheet"_s, properties, false);
    if (!choice || choice->value<PopupMenuType>() != PopupMenuType::removeFromSongList || !playlists || !list)
        co_return;
    logInfo(u"从歌单移除歌曲："_s + song->id);
    const PageInfo page = list->pageInfo();
    const QStringList rowIds { rowId };
    co_await playlists->removeSongsFromPlaylist(page.id, page.pageTitle, rowIds, song->title);
}

} // namespace

SongListPageModel::SongListPageModel(QObject* parent)
    : QObject(parent)
{
}

SongListPageModel::~SongListPageModel() = default;

void SongListPageModel::setLists(SongLists* lists)
{
    if (m_lists == lists)
        return;
    m_lists = lists;
    Q_EMIT listsChanged();
    build();
}

void SongListPageModel::setActions(SongActions* actions)
{
    if (m_actions == actions)
        return;
    m_actions = actions;
    Q_EMIT listsChanged();
}

void SongListPageModel::setArguments(const QVariantMap& arguments)
{
    if (m_arguments == arguments)
        return;
    m_arguments = arguments;
    Q_EMIT listsChanged();
    build();
}

void SongListPageModel::componentComplete()
{
    m_complete = true;
    build();
}

// Once: a page shows one list for its life.
void SongListPageModel::build()
{
    if (!m_complete || !m_lists || m_controller)
        return;
    const PageInfo info = pageInfoOf(m_arguments);
    const SongLists::Services& services = m_lists->services();
    const PlayMode mode = services.playModeFor ? services.playModeFor(info.type) : PlayMode::all;
    m_controller = new SongListController(m_lists->listContext(), info, mode, std::nullopt, this);
    ListModelBase* rows = m_controller->songs();
    connect(m_controller, &SongListController::changed, this, &SongListPageModel::headerChanged);
    connect(m_controller, &SongListController::multiSelectChanged, this, &SongListPageModel::headerChanged);
    connect(m_controller, &SongListController::selectionChanged, this, &SongListPageModel::headerChanged);
    connect(rows, &ListModelBase::countChanged, this, &SongListPageModel::headerChanged);
    connect(rows, &ListModelBase::statusChanged, this, &SongListPageModel::headerChanged);
    Q_EMIT controllerChanged();
    Q_EMIT headerChanged();
}

QString SongListPageModel::title() const
{
    return m_controller ? m_controller->pageInfo().pageTitle : pageInfoOf(m_arguments).pageTitle;
}

QString SongListPageModel::subtitle() const
{
    return m_controller ? m_controller->pageInfo().pageSubTitle : QString();
}

int SongListPageModel::total() const
{
    return m_controller ? m_controller->loader().total() : 0;
}

bool SongListPageModel::shuffle() const
{
    return m_controller && m_controller->playMode() == PlayMode::shuffle;
}

bool SongListPageModel::allSelected() const
{
    return m_controller && m_controller->loader().rowCount() > 0
        && m_controller->selectedCount() == m_controller->loader().rowCount();
}

bool SongListPageModel::empty() const
{
    return m_controller && m_controller->loader().rowCount() == 0 && m_controller->loader().atEnd();
}

bool SongListPageModel::removable() const
{
    return m_controller && m_controller->loader().rowOptions().removable;
}

bool SongListPageModel::doubleClickToPlay() const
{
    return m_lists && m_lists->services().doubleClickToPlay && m_lists->services().doubleClickToPlay();
}

bool SongListPageModel::powerSaveMode() const
{
    return m_lists && m_lists->services().powerSaveMode && m_lists->services().powerSaveMode();
}

void SongListPageModel::tapRow(int index)
{
    chooseRow(index, false);
}

void SongListPageModel::doubleTapRow(int index)
{
    if (!m_controller || !doubleClickToPlay() || multiSelect() || index < 0
        || index >= m_controller->loader().rowCount())
        return;
    const SongListRow& row = m_controller->loader().at(index);
    if (std::holds_alternative<ListedSong>(row.item) && row.marks.available)
        play(index);
}

// The keyboard has no double press: Enter plays (or selects) even where a
// single tap waits for the second one.
void SongListPageModel::activateRow(int index)
{
    chooseRow(index, true);
}

void SongListPageModel::chooseRow(int index, bool byKey)
{
    if (!m_controller || index < 0 || index >= m_controller->loader().rowCount())
        return;
    const SongListRow& row = m_controller->loader().at(index);
    if (!std::holds_alternative<ListedSong>(row.item)) {
        // A folder opens; not while songs are being selected.
        if (!multiSelect())
            openFolder(index);
        return;
    }
    if (!row.marks.available)
        return;
    if (multiSelect())
        m_controller->toggleSelectedIndex(index);
    else if (byKey || !doubleClickToPlay())
        play(index);
}

void SongListPageModel::play(int index)
{
    startTask(this, m_controller->playSongList(index), u"播放歌曲列表失败："_s);
}

void SongListPageModel::playAll()
{
    if (!m_controller)
        return;
    const SongLists::Services& services = m_lists->services();
    if (services.playModeFor)
        m_controller->setPlayMode(services.playModeFor(m_controller->pageInfo().type));
    Q_EMIT headerChanged();
    startTask(this, m_controller->playSongList(std::nullopt), u"播放歌曲列表失败："_s);
}

void SongListPageModel::switchPlayMode()
{
    if (!m_controller)
        return;
    const PlayMode mode = shuffle() ? PlayMode::all : PlayMode::shuffle;
    logInfo(u"播放模式切换至："_s + enumName(mode));
    const SongLists::Services& services = m_lists->services();
    if (!services.storePlayMode || !services.storePlayMode(m_controller->pageInfo().type, mode))
        return;
    m_controller->setPlayMode(mode);
    Q_EMIT headerChanged();
}

void SongListPageModel::toggleMultiSelect()
{
    if (m_controller)
        m_controller->toggleMultiSelect(nullptr);
}

void SongListPageModel::selectAll()
{
    if (m_controller)
        m_controller->toggleSelectAll();
}

QString SongListPageModel::rowNumber(int index) const
{
    if (!m_controller || index < 0 || index >= m_controller->loader().rowCount())
        return {};
    const auto* song = std::get_if<ListedSong>(&m_controller->loader().at(index).item);
    if (song && m_controller->loader().rowOptions().albumMode)
        return formatCompactCount(song->track);
    return formatCompactCount(index + 1);
}

void SongListPageModel::openSongMenu(int index)
{
    if (!m_controller || index < 0 || index >= m_controller->loader().rowCount())
        return;
    const auto* song = std::get_if<ListedSong>(&m_controller->loader().at(index).item);
    if (!song)
        return;
    startTask(this,
        showSongMenu(m_actions, m_controller, m_lists ? m_lists->playlists() : nullptr, song->rowId, removable()),
        u"歌曲菜单失败："_s);
}

void SongListPageModel::openFolder(int index)
{
    const auto& folder = std::get<LibraryFolder>(m_controller->loader().at(index).item);
    if (!m_actions || !folder.id)
        return;
    PageInfo info;
    info.type = u"folder"_s;
    info.pageTitle = folder.folderName;
    info.id = *folder.id;
    QList<std::pair<QString, QString>> query;
    const auto pairs = info.toQuery();
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        query.append({ it.key(), it.value() });
    m_actions->pushRoute(buildLocation(u"/songs"_s, query));
}
