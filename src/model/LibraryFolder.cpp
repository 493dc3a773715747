/*
 * Turns rows of the folder table into LibraryFolder values. Two column readers decide what a gap
 * means: one throws, the other gives an empty optional. Nothing here catches the exception, so it
 * reaches the caller.
 */
#include "model/LibraryFolder.h"

#include "model/EntityReaders.h"

namespace {

// A missing column, a null and a value of another type all throw; an empty text passes.
QString requiredText(const QVariantMap& row, const QString& column)
{
    const auto it = row.constFind(column);
    if (it == row.constEnd() || it->isNull() || it->typeId() != QMetaType::QString)
        throw EntityReadError(QStringLiteral("folder row: \"") + column + QStringLiteral("\" is not a text"));
    return it->toString();
}

// Only a missing column or a null gives nullopt. A number still throws, since the type is compared
// exactly instead of being converted by toString().
std::optional<QString> optionalText(const QVariantMap& row, const QString& column)
{
    const auto it = row.constFind(column);
    if (it == row.constEnd() || it->isNull())
        return std::nullopt;
    if (it->typeId() != QMetaType::QString)
        throw EntityReadError(QStringLiteral("folder row: \"") + column + QStringLiteral("\" is not a text"));
    return it->toString();
}

} // namespace

LibraryFolder folderFromRow(const QVariantMap& row)
{
    LibraryFolder folder;
    folder.id = optionalText(row, QStringLiteral("_id"));
    folder.serverId = requiredText(row, QStringLiteral("server_id"));
    folder.serverType = requiredText(row, QStringLiteral("server_type"));
    folder.sectionId = requiredText(row, QStringLiteral("section_id"));
    folder.folderName = requiredText(row, QStringLiteral("folder_name"));
    folder.folderNameAlpha = optionalText(row, QStringLiteral("folder_name_alpha"));
    folder.folderPath = requiredText(row, QStringLiteral("folder_path"));
    folder.parentId = optionalText(row, QStringLiteral("parent_id"));
    return folder;
}

// One bad row costs the whole list, as its exception leaves before the return; otherwise folders
// keep row order.
QList<LibraryFolder> foldersFromRows(const QList<QVariantMap>& rows)
{
    QList<LibraryFolder> folders;
    folders.reserve(rows.size());
    for (const QVariantMap& row : rows)
        folders.append(folderFromRow(row));
    return folders;
}
