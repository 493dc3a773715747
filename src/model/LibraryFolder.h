#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// A folder as the local library database keeps it.
struct LibraryFolder
{
    std::optional<QString> id;
    QString serverId;
    QString serverType;
    QString sectionId;
    QString folderName;
    std::optional<QString> folderNameAlpha;
    QString folderPath;
    std::optional<QString> parentId;
};

// One row of the folder table, column name to value (a null value for SQL NULL).
// Throws EntityReadError when a text column is missing or holds no text.
LibraryFolder folderFromRow(const QVariantMap& row);
QList<LibraryFolder> foldersFromRows(const QList<QVariantMap>& rows);
