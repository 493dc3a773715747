#pragma once

#include <QList>
#include <QString>

#include <functional>

class MusicServerSettings;
struct CustomApiSettings;

// One secret field of a settings record, bound to its entry in the credential
// store. An empty value means the record has no such secret.
struct SecretBinding
{
    QString name;
    std::function<QString()> get;
    std::function<void(const QString&)> set;
};

// Entries are named after the group, the server id, the user name (or the Plex
// resource) and the field, so each secret is found again from its record.
inline const QString registrySecretPrefix = QStringLiteral("music_server/");
inline const QString customApiSecretPrefix = QStringLiteral("custom_api/");

// The bindings refer to the records; use them before the records change shape.
QList<SecretBinding> secretBindings(MusicServerSettings& registry);
QList<SecretBinding> secretBindings(CustomApiSettings& settings);
