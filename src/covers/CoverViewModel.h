#pragma once

#include "core/Subscription.h"
#include "covers/CoverLookup.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class EventBus;

using CoverLookupFunction = std::function<QCoro::Task<CoverResult>(CoverRequest request)>;

// What the cover views of one window look their covers up through: the lookup
// and the bus whose connection events make a view without an image try again.
// The shell makes it and QML hands it to each view.
class CoverService : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the shell")
public:
    // Without a lookup every view keeps its placeholder.
    CoverService(CoverLookupFunction lookup, EventBus* bus, QObject* parent = nullptr);

    const CoverLookupFunction& lookup() const { return m_lookup; }
    EventBus* bus() const { return m_bus; }

private:
    CoverLookupFunction m_lookup;
    EventBus* m_bus;
};

// The load step behind a cover view: one lookup at a time for the view's
// request, again when the view is given another item and when the first server
// connection comes up while the view has no image. The image found last stays
// shown until a later lookup has stored another one.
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
    // Wait this long before the first lookup (long lists that scroll fast).
    Q_PROPERTY(bool delayLoad READ delayLoad WRITE setDelayLoad NOTIFY delayLoadChanged)
    // The type's index and the four identifying texts joined by "-": a view keyed
    // by it is made afresh for another item.
    Q_PROPERTY(QString sourceKey READ sourceKey NOTIFY requestChanged)
    // How a view made by QML looks up: the shell's cover service.
    Q_PROPERTY(CoverService* service READ service WRITE setService NOTIFY serviceChanged)
public:
    using Lookup = CoverLookupFunction;
    static constexpr int firstLoadDelayMs = 400;

    // Views made by QML are handed their service; until then a lookup finds
    // nothing.
    explicit CoverViewModel(QObject* parent = nullptr);
    CoverViewModel(Lookup lookup, EventBus* bus, QObject* parent = nullptr);

    CoverService* service() const { return m_service; }
    void setService(CoverService* service);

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
    bool delayLoad() const { return m_delayLoad; }
    void setDelayLoad(bool delay);
    QString sourceKey() const { return m_request.identityText(); }
    // A request without an item id and without a title names nothing to look up.
    bool hasSource() const;

    // Starts the lookup unless one runs.
    Q_INVOKABLE void load();
    QCoro::Task<void> loadCoverImage();

Q_SIGNALS:
    void serviceChanged();
    void requestChanged();
    void delayLoadChanged();
    void stateChanged();
    // After a lookup that found a file (the page cover hands it on).
    void coverLoaded(const QUrl& file);

private:
    void changeRequest();
    void listenTo(EventBus* bus);
    // The build step: the first lookup, or a new one for another item.
    void evaluate();

    Lookup m_lookup;
    QPointer<CoverService> m_service;
    CoverRequest m_request;
    bool m_delayLoad = false;
    // Property changes of one build are answered once, after they all came in.
    QTimer m_evaluate;
    QTimer m_delay;
    bool m_loading = false;
    bool m_loadStarted = false;
    std::optional<QString> m_file;
    QString m_shownSource;
    Subscription m_connections;
};
