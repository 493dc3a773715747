#pragma once

#include "core/Subscription.h"
#include "covers/CoverLookup.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The load step behind a cover view: one lookup at a time for the view's
// request, again when the first server connection comes up while the view has
// no image.
class CoverViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int coverType READ coverType WRITE setCoverType NOTIFY requestChanged)
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY requestChanged)
    Q_PROPERTY(QString coverArtId READ coverArtId WRITE setCoverArtId NOTIFY requestChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY requestChanged)
    Q_PROPERTY(QString album READ album WRITE setAlbum NOTIFY requestChanged)
    Q_PROPERTY(QString artist READ artist WRITE setArtist NOTIFY requestChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool loadStarted READ loadStarted NOTIFY stateChanged)
    Q_PROPERTY(QUrl imageUrl READ imageUrl NOTIFY stateChanged)
    Q_PROPERTY(QString shownSource READ shownSource NOTIFY stateChanged)
public:
    explicit CoverViewModel(QObject* parent = nullptr);

    int coverType() const { return int(m_request.type); }
    void setCoverType(int type);
    QString itemId() const { return m_request.id; }
    void setItemId(const QString& id);
    QString coverArtId() const { return m_request.coverArtId.value_or(QString()); }
    void setCoverArtId(const QString& id);
    QString title() const { return m_request.title.value_or(QString()); }
    void setTitle(const QString& title);
    QString album() const { return m_request.album.value_or(QString()); }
    void setAlbum(const QString& album);
    QString artist() const { return m_request.artist; }
    void setArtist(const QString& artist);

    const CoverRequest& request() const { return m_request; }
    void setRequest(CoverRequest request);

    bool loading() const { return m_loading; }
    bool loadStarted() const { return m_loadStarted; }
    QUrl imageUrl() const;
    const std::optional<QString>& imageFile() const { return m_file; }
    QString shownSource() const { return m_shownSource; }

    // Starts the lookup unless one runs; the views call it when they are built
    // without an image.
    Q_INVOKABLE void load();
    QCoro::Task<void> loadCoverImage();

signals:
    void requestChanged();
    void stateChanged();
    // After a lookup that found a file (the page cover hands it on).
    void coverLoaded(const QUrl& file);

private:
    void changeRequest();

    CoverRequest m_request;
    bool m_loading = false;
    bool m_loadStarted = false;
    std::optional<QString> m_file;
    QString m_shownSource;
    Subscription m_connections;
};
