#pragma once

#include "servers/RequestInspector.h"
#include "settings/SettingsScreens.h"
#include "shell/MenuEntriesModel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// The custom API page: the user's own lyric, confirm, cover, song-detail and
// translation interfaces in "custom_api". A switch or menu writes its field
// and saves the group at once; a text field only when it is submitted. The
// authentication info and the App Key go to the credential store.
class CustomApiModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SettingsScreens* screens READ screens WRITE setScreens NOTIFY changed)
    Q_PROPERTY(bool preferServerApi READ preferServerApi NOTIFY changed)
    Q_PROPERTY(bool requestAlbumCover READ requestAlbumCover NOTIFY changed)
    Q_PROPERTY(bool requestArtistImage READ requestArtistImage NOTIFY changed)
    Q_PROPERTY(int targetLanguage READ targetLanguage NOTIFY changed)
    // The choices of the two menus by their index (role `label`).
    Q_PROPERTY(MenuEntriesModel* targetLanguageNames READ targetLanguageMenu CONSTANT)
    Q_PROPERTY(int translationType READ translationType NOTIFY changed)
    Q_PROPERTY(MenuEntriesModel* translationTypeNames READ translationTypeMenu CONSTANT)
    Q_PROPERTY(bool hasLastRequest READ hasLastRequest NOTIFY changed)
    // The credential store did not take the secrets: they last until the program closes.
    Q_PROPERTY(bool secretsInMemoryOnly READ secretsInMemoryOnly NOTIFY changed)
    Q_PROPERTY(QString docsUrl READ docsUrl CONSTANT)
    Q_PROPERTY(QString baiduHost READ baiduHost CONSTANT)
public:
    // The eight text fields, by the names QML uses.
    static const QStringList fieldNames;

    explicit CustomApiModel(QObject* parent = nullptr);
    ~CustomApiModel() override;

    SettingsScreens* screens() const { return m_screens; }
    void setScreens(SettingsScreens* screens);
    void setContext(std::shared_ptr<const SettingsContext> context);

    bool preferServerApi() const;
    bool requestAlbumCover() const;
    bool requestArtistImage() const;
    int targetLanguage() const;
    QStringList targetLanguageNames() const;
    int translationType() const;
    QStringList translationTypeNames() const;
    MenuEntriesModel* targetLanguageMenu() const { return m_targetLanguageMenu; }
    MenuEntriesModel* translationTypeMenu() const { return m_translationTypeMenu; }
    bool hasLastRequest() const { return m_hasLastRequest; }
    bool secretsInMemoryOnly() const;
    QString docsUrl() const;
    QString baiduHost() const { return QStringLiteral("fanyi-api.baidu.com"); }

    // The stored text of a field; empty when absent.
    Q_INVOKABLE QString fieldText(const QString& field) const;
    // Return in a field: writes it and saves the group.
    Q_INVOKABLE void submit(const QString& field, const QString& text);
    QCoro::Task<bool> submitNow(QString field, QString text);
    Q_INVOKABLE void setPreferServerApi(bool on);
    Q_INVOKABLE void setRequestAlbumCover(bool on);
    Q_INVOKABLE void setRequestArtistImage(bool on);
    Q_INVOKABLE void setTargetLanguage(int index);
    Q_INVOKABLE void setTranslationType(int index);
    // The Path Replacement row's description for the field's current text.
    Q_INVOKABLE QString pathRuleDescription(const QString& text) const;
    // Would this address send the authentication info (or credentials in the
    // address itself) unencrypted across the internet?
    Q_INVOKABLE bool sendsInClear(const QString& field, const QString& text) const;
    Q_INVOKABLE QString clearTextWarning() const;
    Q_INVOKABLE void openDocs();
    Q_INVOKABLE void openBaiduSite();
    Q_INVOKABLE void openLastRequest();

Q_SIGNALS:
    void changed();

private:
    std::optional<QString>* field(const QString& name) const;
    void save();

    QPointer<SettingsScreens> m_screens;
    std::shared_ptr<const SettingsContext> m_context;
    bool m_hasLastRequest = false;
    MenuEntriesModel* m_targetLanguageMenu;
    MenuEntriesModel* m_translationTypeMenu;
};

// The latest request page: a snapshot of the latest exchange with the lyric
// interface, taken when the page opens and again on Refresh.
class RequestInspectorModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SettingsScreens* screens READ screens WRITE setScreens NOTIFY changed)
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY changed)
    Q_PROPERTY(QString url READ url NOTIFY changed)
    Q_PROPERTY(QString method READ method NOTIFY changed)
    Q_PROPERTY(QString requestHeaders READ requestHeaders NOTIFY changed)
    Q_PROPERTY(bool hasStatusCode READ hasStatusCode NOTIFY changed)
    Q_PROPERTY(QString statusCode READ statusCode NOTIFY changed)
    Q_PROPERTY(QString responseHeaders READ responseHeaders NOTIFY changed)
    Q_PROPERTY(bool hasBody READ hasBody NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
public:
    explicit RequestInspectorModel(QObject* parent = nullptr);

    SettingsScreens* screens() const { return m_screens; }
    void setScreens(SettingsScreens* screens);
    void setContext(std::shared_ptr<const SettingsContext> context);

    bool hasRecord() const { return m_record.has_value(); }
    QString url() const { return m_record ? m_record->uri : QString(); }
    QString method() const { return m_record ? m_record->method : QString(); }
    // "Name: value" lines; empty when there are none.
    QString requestHeaders() const;
    bool hasStatusCode() const { return m_record && m_record->statusCode; }
    QString statusCode() const;
    QString responseHeaders() const;
    bool hasBody() const { return m_record && m_record->body; }
    QString body() const { return m_record ? m_record->body.value_or(QString()) : QString(); }

    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void changed();

private:
    QPointer<SettingsScreens> m_screens;
    std::shared_ptr<const SettingsContext> m_context;
    std::optional<HttpExchangeRecord> m_record;
};
