#pragma once

#include "shell/RowListModel.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class UpdateViewModel;

// The program-wide toolbar entries after the page's own, in order:
// "Settings", "ThemeSettings", "Update" (while a newer version is known),
// "Reconnect". The desktop page frame leaves out the entry of the page it
// shows; `pageToolbar` keeps both.
QStringList toolbarEntryKeys(const QString& currentLocation, bool pageToolbar, bool updateAvailable);

// Those entries for one page frame, one row with the role `entry` each; they
// follow the frame's location and the update check.
class ToolbarEntriesModel : public RowListModel<QString>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString currentLocation READ currentLocation WRITE setCurrentLocation NOTIFY currentLocationChanged)
    Q_PROPERTY(bool pageToolbar READ pageToolbar WRITE setPageToolbar NOTIFY pageToolbarChanged)
    Q_PROPERTY(UpdateViewModel* update READ update WRITE setUpdate NOTIFY updateChanged)
public:
    explicit ToolbarEntriesModel(QObject* parent = nullptr);

    QString currentLocation() const { return m_currentLocation; }
    void setCurrentLocation(const QString& location);
    bool pageToolbar() const { return m_pageToolbar; }
    void setPageToolbar(bool pageToolbar);
    UpdateViewModel* update() const { return m_update; }
    void setUpdate(UpdateViewModel* update);

Q_SIGNALS:
    void currentLocationChanged();
    void pageToolbarChanged();
    void updateChanged();

private:
    void refresh();

    QString m_currentLocation;
    bool m_pageToolbar = false;
    QPointer<UpdateViewModel> m_update;
};
