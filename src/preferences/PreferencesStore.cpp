/*
 * Keeps settings groups as JSON texts in an INI file through QSettings. Group reads go from
 * readText() to readGroupObject(), which sorts the result into absent, present or malformed; group
 * saves go through writeText() and then tell the listener. Every access first checks that the
 * store is open. Writes are synced at once, so their result reflects the file and not just the
 * values held in memory.
 */
#include "preferences/PreferencesStore.h"

#include "core/Log.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
// Shares one key space with the groups, so no group may use this name.
const QString versionKey = u"version"_s;
}

PreferencesStore::PreferencesStore() = default;

PreferencesStore::PreferencesStore(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

PreferencesStore::~PreferencesStore() = default;

// Replaces the current settings object, if there is one; the listener in onGroupSaved stays
// attached.
void PreferencesStore::open(const QString& filePath)
{
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

QString PreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/preferences.ini"_s;
}

QString PreferencesStore::filePath() const
{
    return m_settings ? m_settings->fileName() : QString();
}

// An empty text counts as absent, so it is never passed to the JSON parser and reported as
// malformed.
std::optional<QString> PreferencesStore::readText(const QString& key) const
{
    if (!m_settings)
        return std::nullopt;
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool PreferencesStore::writeText(const QString& key, const QString& text)
{
    if (!m_settings)
        return false;
    m_settings->setValue(key, text);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

void PreferencesStore::remove(const QString& key)
{
    if (!m_settings)
        return;
    // QSettings also removes entries nested below this key.
    m_settings->remove(key);
    m_settings->sync();
}

PreferencesStore::GroupObject PreferencesStore::readGroupObject(const QString& key) const
{
    GroupObject group;
    const std::optional<QString> text = readText(key);
    if (!text)
        return group;
    // Kept before parsing, because a malformed group needs its original text for the backup.
    group.text = *text;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Checked before the object test: a failed parse also yields a document that is not an object,
    // and the parser's own message would be lost. A valid text such as [1,2] reaches the second
    // branch.
    if (error.error != QJsonParseError::NoError) {
        group.state = GroupObject::State::Malformed;
        group.problem = error.errorString();
    } else if (!document.isObject()) {
        group.state = GroupObject::State::Malformed;
        group.problem = u"not a JSON object"_s;
    } else {
        group.state = GroupObject::State::Present;
        group.object = document.object();
    }
    return group;
}

bool PreferencesStore::saveSettingsGroup(const QString& key, const OrderedJson& json)
{
    // The listener runs only after a successful write, within this call, so it can already read
    // the new text back.
    const bool saved = writeText(key, QString::fromUtf8(json.toText()));
    if (saved && onGroupSaved)
        onGroupSaved(key);
    return saved;
}

// Gives 0 when the store is not open, the entry is missing or its value is not an integer, so a
// stored 0 cannot be told apart from having no version.
int PreferencesStore::readSettingsVersion() const
{
    if (!m_settings)
        return 0;
    bool ok = false;
    const int version = m_settings->value(versionKey).toInt(&ok);
    return ok ? version : 0;
}

bool PreferencesStore::writeSettingsVersion(int version)
{
    if (!m_settings)
        return false;
    m_settings->setValue(versionKey, version);
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QString PreferencesStore::backupKey(const QString& key)
{
    return key + u"_malformed"_s;
}

// Copies the text to the backup entry and leaves the original entry alone; a later failure of the
// same group overwrites the earlier backup. It uses writeText() directly, so onGroupSaved is not
// called for the backup key.
void PreferencesStore::keepMalformed(const QString& key, const QString& text, const QString& problem)
{
    // The text itself is not logged: it may hold a secret of an older layout.
    logWarning(
        u"Settings group \"%1\" could not be read (%2); its defaults are used and the stored text is kept under \"%3\""_s
            .arg(key, problem, backupKey(key)));
    writeText(backupKey(key), text);
}
