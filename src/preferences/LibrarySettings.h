#pragma once

#include "core/Enums.h"
#include "core/OrderedJson.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <optional>

// "library_settings": the single-server settings of the first layout. Today it
// serves the search history; the rest is read only to move the old server into
// the registry. The old password and login values are read but never written.
struct LibrarySettings
{
    static inline const QString key = QStringLiteral("library_settings");
    static constexpr int searchHistoryLimit = 10;

    MusicServerType apiType = MusicServerType::subsonic;
    std::optional<QString> serverType;
    std::optional<QString> serverVersion;
    std::optional<QString> synoConnectId;
    std::optional<QString> mainHost;
    std::optional<QString> bakHost;
    QMap<QString, QString> loginInfo;
    std::optional<QString> username;
    std::optional<QString> password;
    bool scanning = false;
    int songCount = 0;
    std::optional<QDateTime> lastScanTime;
    QStringList searchHistory;

    // Puts the keyword first (moving it when already present), keeping the newest ten.
    void recordSearch(const QString& keyword);
    // The stored text still carries the old password or login values.
    bool holdsSecrets() const { return password.has_value() || !loginInfo.isEmpty(); }

    static LibrarySettings groupAbsent() { return {}; }
    OrderedJson toJson() const;
    // "apiType" is required. The other keys of these old texts are read
    // leniently: a value of an unexpected type reads as the key's default, so the
    // old server can still be moved into the registry.
    static LibrarySettings fromJson(const QJsonObject& object);
};

// Holds the library settings so that views rebuild when the record is replaced.
class LibrarySettingsHolder : public QObject
{
    Q_OBJECT
public:
    explicit LibrarySettingsHolder(LibrarySettings value, QObject* parent = nullptr)
        : QObject(parent)
        , m_value(std::move(value))
    {
    }

    const LibrarySettings& value() const { return m_value; }
    // In-place changes do not notify; replace the record to rebuild the views.
    LibrarySettings& value() { return m_value; }
    void setValue(LibrarySettings value)
    {
        m_value = std::move(value);
        Q_EMIT valueChanged();
    }

Q_SIGNALS:
    void valueChanged();

private:
    LibrarySettings m_value;
};
