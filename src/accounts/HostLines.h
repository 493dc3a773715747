#pragma once

#include "core/Subscription.h"
#include "model/HostInfo.h"
#include "shell/RowListModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ServerConfig;
class ServerManagement;

// One host line as the page lists it; `key` is its address when the row was made.
struct HostLineRow
{
    QString key;
    HostInfo line;
};

// What a row shows.
struct HostLineView
{
    QString key;
    QString url;
    QString label;
    bool inUse = false;
    bool canModify = true;
    // The server's credentials would cross the internet unencrypted on this line.
    bool clearText = false;
};

// The host lines of one server: which one is in use, switching to another,
// their order, and the lines the user entered (added, edited, deleted). Every
// change is saved with the registry at once.
class HostLinesModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ServerManagement* management READ management WRITE setManagement NOTIFY changed)
    Q_PROPERTY(QString serverId READ serverId WRITE setServerId NOTIFY changed)
    // Roles key, url, label, inUse, canModify and clearText.
    Q_PROPERTY(ListModelBase* rows READ rows CONSTANT)
public:
    explicit HostLinesModel(QObject* parent = nullptr);
    ~HostLinesModel() override;

    ServerManagement* management() const { return m_management; }
    void setManagement(ServerManagement* management);
    QString serverId() const { return m_serverId; }
    void setServerId(const QString& id);
    ListModelBase* rows() const { return m_list; }
    QString inUseUrl() const;

    Q_INVOKABLE void switchHostLine(const QString& url);
    // Moves a row and then puts the server's lines in the rows' order.
    Q_INVOKABLE void moveHostLine(int from, int to);
    // With a toast either way.
    Q_INVOKABLE void deleteWithToast(const QString& url);
    // The edit page's action: adds when `oldUrl` is empty, else edits; closes the page on success.
    Q_INVOKABLE void saveHostLine(const QString& oldUrl, const QString& text);
    // For the edit page while the user types: does the address send the login unencrypted?
    Q_INVOKABLE bool sendsInClear(const QString& text) const;
    Q_INVOKABLE QString clearTextWarning() const;

    QCoro::Task<bool> switchNow(QString url);
    bool applyHostOrder();
    bool deleteHostLine(const QString& url);
    bool addHostLine(const QString& url);
    bool editHostLine(const QString& oldUrl, const QString& newUrl);

Q_SIGNALS:
    void changed();

private:
    void lookUp();
    void refresh();
    void save();

    QPointer<ServerManagement> m_management;
    QString m_serverId;
    std::shared_ptr<ServerConfig> m_server;
    QList<HostLineRow> m_rows;
    RowListModel<HostLineView>* m_list;
    Subscription m_lineChanges;
};
