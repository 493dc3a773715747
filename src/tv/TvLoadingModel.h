#pragma once

#include "home/HomeViewModel.h"
#include "tv/Tv.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class BackgroundTaskRegistry;
class EventBus;

// The progress line of the TV tab bar: the newest background task other than
// downloads and the generic data loading, else the home's loading counter.
// It knows only the tasks announced after it was made.
class TvLoadingModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Tv* services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(HomeViewModel* home READ home WRITE setHome NOTIFY homeChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
public:
    explicit TvLoadingModel(QObject* parent = nullptr);
    ~TvLoadingModel() override;

    Tv* services() const { return m_services; }
    void setServices(Tv* services);
    // Listens on that bus instead of the services' one (tests).
    void listenTo(EventBus& bus);
    HomeViewModel* home() const { return m_home; }
    void setHome(HomeViewModel* home);

    bool shown() const { return !m_text.isEmpty(); }
    QString text() const { return m_text; }

Q_SIGNALS:
    void servicesChanged();
    void homeChanged();
    void changed();

private:
    void refresh();

    QPointer<Tv> m_services;
    QPointer<HomeViewModel> m_home;
    std::unique_ptr<BackgroundTaskRegistry> m_tasks;
    QString m_text;
};
