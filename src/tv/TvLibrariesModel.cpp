/*
 * Supplies the Libraries side menu with its sections and selected page, the song pages with their
 * sources, and server rows with a mark index and a title. A section's tag serves as row value,
 * title index and page number at once, so these must stay in step.
 */
#include "tv/TvLibrariesModel.h"

#include <QCoreApplication>

#include "core/PageInfo.h"
#include "core/Texts.h"
#include "servers/ServerKinds.h"

using namespace Qt::StringLiterals;

namespace {

// Copies the query of a PageInfo into a QVariantMap, which QML can read as a plain object.
QVariantMap sourceMap(const QString& type, const QString& title)
{
    const QMap<QString, QString> query = PageInfo { type, title, {}, {}, false }.toQuery();
    QVariantMap map;
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// The position is the Section value, so a new section needs its title at the same place and a
// larger sectionCount.
const char* const sectionTitles[TvLibrariesModel::sectionCount] {
    QT_TRANSLATE_NOOP("TvLibrariesModel", "Library List"),
    QT_TRANSLATE_NOOP("TvLibrariesModel", "Songs"),
    QT_TRANSLATE_NOOP("TvLibrariesModel", "Albums"),
    QT_TRANSLATE_NOOP("TvLibrariesModel", "Artists"),
    QT_TRANSLATE_NOOP("TvLibrariesModel", "Folders"),
    QT_TRANSLATE_NOOP("TvLibrariesModel", "Genres"),
};

} // namespace

TvLibrariesModel::TvLibrariesModel(QObject* parent)
    : QObject(parent)
    , m_sections(new RowListModel<int>(
          { { "title", [](int tag) { return QCoreApplication::translate("TvLibrariesModel", sectionTitles[tag]); } },
              { "tag", [](int tag) { return tag; } } },
          this))
{
    for (int tag = 0; tag < sectionCount; ++tag)
        m_sections->appendRows({ tag });
}

void TvLibrariesModel::setCurrentPage(int page)
{
    if (page < 0 || page >= sectionCount || page == m_currentPage)
        return;
    m_currentPage = page;
    Q_EMIT currentPageChanged();
}

QVariantMap TvLibrariesModel::songsSource() const
{
    return sourceMap(u"all_music"_s, QCoreApplication::translate("TvLibrariesModel", "Songs"));
}

QVariantMap TvLibrariesModel::folderSource() const
{
    return sourceMap(u"folder"_s, QCoreApplication::translate("TvLibrariesModel", "Root folder"));
}

int TvLibrariesModel::kindIndex(const QString& kind)
{
    // The name is parsed into an optional, so a kind this build does not know gives -1 instead of
    // a wrong mark.
    const std::optional<MusicServerType> type = enumFromName<MusicServerType>(kind);
    return type ? enumIndex(*type) : -1;
}

QString TvLibrariesModel::serverTitle(const QString& nickname, const QString& kind)
{
    if (!nickname.isEmpty())
        return nickname;
    const std::optional<MusicServerType> type = enumFromName<MusicServerType>(kind);
    // An unknown kind is shown by its stored name, so the row still has a title when the nickname
    // is empty.
    return type ? serverKind(*type).displayName.toString() : kind;
}
