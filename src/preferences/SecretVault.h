#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class CredentialStore;

// Keeps the credential store in line with the secrets of the settings groups.
// It remembers which entries it has seen in the store during this run, so it
// rewrites only what changed and deletes only entries it knows exist: a read
// that failed never leads to a secret being deleted.
class SecretVault : public QObject
{
    Q_OBJECT
public:
    explicit SecretVault(CredentialStore& store, QObject* parent = nullptr);

    // The stored secret, or none when it is absent or the store cannot be read.
    QCoro::Task<std::optional<QString>> read(QString name);
    // Makes the entries under the prefix equal to the wanted ones (empty values
    // count as unwanted). Resolves true when every wanted secret is in the store.
    // Calls run one after another, in call order.
    QCoro::Task<bool> sync(QString prefix, QHash<QString, QString> wanted);
    // A sync runs or waits for its turn.
    bool busy() const { return m_pending > 0; }

Q_SIGNALS:
    void idle();
    // The settings have read every stored secret they were waiting for.
    void secretsRead();

private:
    CredentialStore& m_store;
    QHash<QString, QString> m_known;
    bool m_busy = false;
    int m_pending = 0;
};
