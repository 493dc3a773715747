#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ServerConfig;
class ServerList;

// The second line of a server's row: the host (and port) of its first line, or
// the Plex library or QuickConnect ID it reaches, and its user name. Never a
// path, a query or a password. It tells two servers of one kind apart.
QString serverListDetail(const ServerConfig& server);

// The configured music servers in their stored order, for the lists that show
// one row per server. Read again on `reload`; the servers must stay until the
// model goes.
class ConfiguredServersModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application shell")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, NicknameRole, KindRole, CurrentRole, DetailRole };

    explicit ConfiguredServersModel(const ServerList& servers, QObject* parent = nullptr);

    int count() const { return static_cast<int>(m_rows.size()); }
    Q_INVOKABLE void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    struct Row
    {
        QString id;
        QString nickname;
        QString kind;
        QString detail;
    };
    const ServerList& m_servers;
    QList<Row> m_rows;
    QString m_currentId;
};
