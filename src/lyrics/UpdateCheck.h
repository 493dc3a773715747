#pragma once

#include "core/Texts.h"
#include "preferences/TextServiceSettings.h"

#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringListModel>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppSettings;
class HttpClient;

// The latest published version, from the update manifest.
struct UpdateInfo
{
    QString version;
    qint64 build = 0;
    QStringList list; // release notes in Chinese
    QStringList enList; // release notes in English
};

// None unless the object has "version" (text), "build" (a whole number),
// "updateAt" (text), "list" and "enList" (lists of texts).
std::optional<UpdateInfo> updateInfoFromJson(const QJsonValue& manifest);

// GET of the manifest address ("updateManifestUrl" of "text_services"); none on
// any failure, without a log line. Without an address nothing is asked and one
// line is logged; without a client nothing is asked.
QCoro::Task<std::optional<UpdateInfo>> fetchUpdateInfo(HttpClient* http, std::optional<QString> manifestUrl);

// The running build number read as a whole number; 0 when it is not one.
qint64 runningBuildNumber(const QString& buildNumber);
// An update is offered when the running build is at least 1 and below the
// manifest's build.
bool isUpdateAvailable(const std::optional<UpdateInfo>& info, const QString& runningBuild);

// The texts of the update dialog; it only leads to the download page.
struct UpdateDialogTexts
{
    QString title;
    QString heading;
    QStringList notes; // each "- " + note
    QString confirm;
};
UpdateDialogTexts updateDialogTexts(const UpdateInfo& info, AppLanguage language);

// The latest UpdateInfo, set once per run after the first connection to a
// server.
class UpdateViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once with the application-wide view models")
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY latestChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY latestChanged)
    Q_PROPERTY(QString dialogHeading READ dialogHeading NOTIFY latestChanged)
    // One row per note, with the role display.
    Q_PROPERTY(QAbstractItemModel* dialogNotes READ notesModel CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY latestChanged)
    Q_PROPERTY(QString downloadPageUrl READ downloadPageUrl CONSTANT)
public:
    // What the check reaches of the running program: the client of requests
    // that go to no music server (nothing is asked without one) and the
    // settings, whose text service addresses are read at each use (their
    // defaults without settings).
    struct Sources
    {
        HttpClient* http = nullptr;
        const AppSettings* settings = nullptr;
    };

    explicit UpdateViewModel(Sources sources, QObject* parent = nullptr);

    const std::optional<UpdateInfo>& latest() const { return m_latest; }
    void setLatest(std::optional<UpdateInfo> info);
    // The running build number from the package information.
    void setRunningBuild(QString buildNumber) { m_runningBuild = std::move(buildNumber); }

    bool updateAvailable() const { return isUpdateAvailable(m_latest, m_runningBuild); }
    // Why no latest version is known: no manifest address is set, the check has
    // not run yet, or the manifest could not be read. Empty once one is known.
    QString missingReason() const;
    QString dialogTitle() const;
    QString dialogHeading() const;
    QStringList dialogNotes() const;
    QAbstractItemModel* notesModel() const { return m_notes; }
    QString confirmText() const;
    // Where the confirm button leads; empty when none is configured.
    QString downloadPageUrl() const;

    // Fetches the manifest the first time it is called in a run and logs the
    // version found; later calls do nothing.
    QCoro::Task<void> checkForUpdates();

Q_SIGNALS:
    void latestChanged();

private:
    std::optional<UpdateDialogTexts> texts() const;
    TextServiceSettings textServices() const;

    Sources m_sources;
    std::optional<UpdateInfo> m_latest;
    QStringListModel* m_notes;
    QString m_runningBuild;
    bool m_checked = false;
};
