#pragma once

#include "core/OrderedJson.h"

#include <QJsonObject>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The key-value preferences store: one JSON text per settings group under the
// group's key, and the integer layout version under "version". A store that is
// not open reads every group as absent and ignores every write.
class PreferencesStore
{
public:
    // Not open.
    PreferencesStore();
    // Opens the file (created on the first write).
    explicit PreferencesStore(const QString& filePath);
    ~PreferencesStore();
    // Opens the file now, for a store made before it could be (the program's,
    // which its settings groups are made on first).
    void open(const QString& filePath);

    // "preferences.ini" in the application's configuration folder.
    static QString defaultFilePath();

    bool isOpen() const { return m_settings != nullptr; }
    QString filePath() const;

    // None when the store is not open, the key is absent or its text is empty.
    std::optional<QString> readText(const QString& key) const;
    // Writes the text and flushes it to the file; false when nothing was written.
    bool writeText(const QString& key, const QString& text);
    void remove(const QString& key);

    struct GroupObject
    {
        enum class State { Absent, Present, Malformed };
        State state = State::Absent;
        QJsonObject object;
        QString text;
        QString problem;
    };
    // The decoded group object; a text that is not a JSON object is malformed.
    GroupObject readGroupObject(const QString& key) const;

    // The group record built by the reader, or none when the group is absent.
    // A text that is malformed, or that the reader rejects, is kept under the
    // backup key and logged, and reads as absent so the group starts from its
    // defaults instead of stopping the start-up.
    template<typename T, typename Reader> std::optional<T> readSettingsGroup(const QString& key, Reader&& reader)
    {
        const GroupObject group = readGroupObject(key);
        if (group.state == GroupObject::State::Absent)
            return std::nullopt;
        if (group.state == GroupObject::State::Present) {
            try {
                return reader(group.object);
            } catch (const std::exception& error) {
                keepMalformed(key, group.text, QString::fromUtf8(error.what()));
                return std::nullopt;
            }
        }
        keepMalformed(key, group.text, group.problem);
        return std::nullopt;
    }

    // Stores the group's JSON text, written whole. Callers do not wait for it.
    bool saveSettingsGroup(const QString& key, const OrderedJson& json);
    // Told the key of every group that was saved, so screens can follow.
    std::function<void(const QString& key)> onGroupSaved;

    int readSettingsVersion() const;
    bool writeSettingsVersion(int version);

    // Where a group text that could not be read is kept.
    static QString backupKey(const QString& key);
    void keepMalformed(const QString& key, const QString& text, const QString& problem);

private:
    std::unique_ptr<QSettings> m_settings;
};
