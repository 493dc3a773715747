#include "shell/ConfiguredServersModel.h"

#include "core/Enums.h"
#include "model/ServerConfig.h"

ConfiguredServersModel::ConfiguredServersModel(Source source, QObject* parent)
    : QAbstractListModel(parent)
    , m_source(std::move(source))
{
    reload();
}

void ConfiguredServersModel::reload()
{
    const int before = count();
    beginResetModel();
    m_rows.clear();
    const auto servers = m_source.servers ? m_source.servers() : QList<std::shared_ptr<ServerConfig>> {};
    for (const auto& server : servers) {
        if (server)
            m_rows.append({ server->id, server->nickname.value_or(QString()), enumName(server->serverType) });
    }
    m_currentId = m_source.currentServerId ? m_source.currentServerId() : QString();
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
        return !row.id.isEmpty() && row.id == m_currentId;
    default:
        return {};
    }
}

QHash<int, QByteArray> ConfiguredServersModel::roleNames() const
{
    return { { IdRole, "serverId" }, { NicknameRole, "nickname" }, { KindRole, "kind" }, { CurrentRole, "current" } };
}
