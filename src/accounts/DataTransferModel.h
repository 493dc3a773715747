#pragma once

#include "accounts/DeviceTransfer.h"
#include "preferences/CustomApiSettings.h"
#include "shell/RouteArguments.h"
#include "shell/RowListModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class ServerConfig;
class ServerManagement;

// One server the page lists: what it sends or what arrived.
struct TransferServerRow
{
    QString id;
    QString title;
    int kind = -1;
    bool ticked = false;
    // The host lines, one a line: what the user checks before Save.
    QString hosts;
    // Receive mode: this device already has a server of this id.
    bool known = false;
};

// What a received payload holds, read with the checks a peer's text needs:
// servers whose host lines are all http or https addresses, and the custom
// interfaces without any address of another scheme.
struct ReceivedPayload
{
    QList<std::shared_ptr<ServerConfig>> servers;
    std::optional<CustomApiSettings> customApi;
};
ReceivedPayload readReceivedPayload(const QString& text);

// Whether a text is an http or https address with a host.
bool isWebAddress(const QString& text);

// Addresses on 127/8 are taken as transfer targets only when the program runs
// with TOLVANE_TRANSFER_ADDRESS on a loopback address, as the tests do.
bool loopbackTransferAllowed();

// The data-transfer page: in send mode the servers of this device to send and
// the target they go to; in receive mode what arrived, to look at and save.
class DataTransferModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ServerManagement* management READ management WRITE setManagement NOTIFY changed)
    // The route: where the data goes, or what came in.
    Q_PROPERTY(DataTransferRoute route READ route WRITE setRoute NOTIFY changed)
    Q_PROPERTY(bool isSender READ isSender NOTIFY changed)
    Q_PROPERTY(QString targetName READ targetName NOTIFY changed)
    // "host:port" of the target, empty when the address is not one this device sends to.
    Q_PROPERTY(QString targetAddress READ targetAddress NOTIFY changed)
    // Roles serverId, name, kind, ticked, hosts and known.
    Q_PROPERTY(ListModelBase* servers READ servers CONSTANT)
    Q_PROPERTY(bool hasServers READ hasServers NOTIFY changed)
    Q_PROPERTY(bool showsCustomApiRow READ showsCustomApiRow NOTIFY changed)
    Q_PROPERTY(bool customApiSwitch READ customApiSwitch WRITE setCustomApiSwitch NOTIFY changed)
    // Receive mode: the addresses of the received custom interfaces, one a line.
    Q_PROPERTY(QString customApiAddresses READ customApiAddresses NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    // The six digits to compare with the receiver's screen while waiting.
    Q_PROPERTY(QString check READ check NOTIFY changed)
    Q_PROPERTY(bool canSendOrSave READ canSendOrSave NOTIFY changed)
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)
public:
    explicit DataTransferModel(QObject* parent = nullptr);
    ~DataTransferModel() override;

    ServerManagement* management() const { return m_management; }
    void setManagement(ServerManagement* management);
    DataTransferRoute route() const { return m_route; }
    void setRoute(const DataTransferRoute& route);

    bool isSender() const { return m_isSender; }
    QString targetName() const { return m_targetName; }
    QString targetAddress() const { return m_target ? m_target->display : QString(); }
    ListModelBase* servers() const { return m_rows; }
    bool hasServers() const { return m_rows->rowCount() > 0; }
    bool showsCustomApiRow() const { return m_isSender || m_received.customApi.has_value(); }
    bool customApiSwitch() const { return m_customApiSwitch; }
    void setCustomApiSwitch(bool on);
    QString customApiAddresses() const;
    bool waiting() const { return m_client->remainingPolls() > 0; }
    QString check() const { return waiting() ? m_client->check() : QString(); }
    bool canSendOrSave() const;
    QString actionText() const;
    TransferClient* client() const { return m_client.get(); }

    Q_INVOKABLE void tick(const QString& serverId, bool on);
    // Send in send mode, Save in receive mode.
    Q_INVOKABLE void act();

    // The plain text sent: "customApi" when its switch is on, "servers" when any is ticked.
    QByteArray buildTransferPayload() const;
    QCoro::Task<bool> sendTransferData();
    // Imports the ticked servers (and the custom interfaces when their switch is
    // on); answers how many servers were imported.
    QCoro::Task<int> saveReceivedData();

Q_SIGNALS:
    void changed();

private:
    void rebuild();

    QPointer<ServerManagement> m_management;
    DataTransferRoute m_route;
    bool m_isSender = false;
    QString m_targetName;
    std::optional<TransferTarget> m_target;
    ReceivedPayload m_received;
    QSet<QString> m_ticked;
    bool m_customApiSwitch = false;
    bool m_busy = false;
    std::unique_ptr<TransferClient> m_client;
    RowListModel<TransferServerRow>* m_rows;
};
