#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The platform's protected store of secret texts, one text per name.
class CredentialStore
{
public:
    struct ReadResult
    {
        enum class Status { Found, NotFound, Unavailable };
        Status status = Status::NotFound;
        QString value;

        bool found() const { return status == Status::Found; }
    };

    virtual ~CredentialStore() = default;

    // Resolves true once the protected store holds the secret; false when it
    // could not be stored (the caller keeps it in memory only).
    virtual QCoro::Task<bool> writeSecret(QString name, QString value) = 0;
    virtual QCoro::Task<ReadResult> readSecret(QString name) = 0;
    // Resolves true when no entry of that name is left.
    virtual QCoro::Task<bool> deleteSecret(QString name) = 0;
};
