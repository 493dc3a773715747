/*
 * Flattens the configured servers into text rows that a QML list reads by role name. The rows are
 * a snapshot: the constructor and each later reload copy id, nickname, kind and detail out of the
 * server list, and data answers from that copy alone. A change to a server or to the current
 * server therefore shows only after another reload.
 */
#include "shell/ConfiguredServersModel.h"

#include "core/Enums.h"
#include "model/ServerConfig.h"
#include "preferences/ServerList.h"

#include <QUrl>

using namespace Qt::StringLiterals;

QString serverListDetail(const ServerConfig& server)
{
    QString place;
    if (!server.hosts.isEmpty()) {
        // Text that parses without a host leaves the place empty, so the fallbacks below apply.
        // Host nas with port 4533 gives nas:4533.
        const QUrl url(server.hosts.first().url.trimmed());
        place = url.host();
        if (!place.isEmpty() && url.port() != -1)
            place += u':' + QString::number(url.port());
    }
    if (place.isEmpty() && server.selectedPlexResourceName)
        place = *server.selectedPlexResourceName;
    if (place.isEmpty()) {
        if (const auto credential = server.activeCredential(); credential && credential->qcId)
            place = *credential->qcId;
    }
    QStringList parts;
    for (const QString& part : { place, server.username }) {
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    return parts.join(u" · "_s);
}

ConfiguredServersModel::ConfiguredServersModel(const ServerList& servers, QObject* parent)
    : QAbstractListModel(parent)
    , m_servers(servers)
{
    reload();
}

void ConfiguredServersModel::reload()
{
    const int before = count();
    beginResetModel();
    m_rows.clear();
    for (const auto& server : m_servers.servers()) {
        // Null entries get no row, so a row number can differ from the position in the server
        // list.
        if (server)
            m_rows.append({ server->id, server->nickname.value_or(QString()), enumName(server->serverType),
                serverListDetail(*server) });
    }
    m_currentId = m_servers.currentServerId();
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
}

int ConfiguredServersModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant ConfiguredServersModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return row.id;
    case NicknameRole:
        return row.nickname;
    case KindRole:
        return row.kind;
    case CurrentRole:
        // A row without an id is never current, even when the current id is empty too.
        return !row.id.isEmpty() && row.id == m_currentId;
    case DetailRole:
        return row.detail;
    default:
        return {};
    }
}

QHash<int, QByteArray> ConfiguredServersModel::roleNames() const
{
    return { { IdRole, "serverId" }, { NicknameRole, "nickname" }, { KindRole, "kind" }, { CurrentRole, "current" },
        { DetailRole, "detail" } };
}
