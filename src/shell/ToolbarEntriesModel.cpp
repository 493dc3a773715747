/*
 * Derives the entry keys from the location, the page-toolbar flag and the update state, and
 * publishes them as model rows. Each setter ignores an equal value, then stores, refreshes and
 * signals in that order, so listeners find the rows already up to date.
 */
#include "shell/ToolbarEntriesModel.h"

#include "lyrics/UpdateCheck.h"

using namespace Qt::StringLiterals;

QStringList toolbarEntryKeys(const QString& currentLocation, bool pageToolbar, bool updateAvailable)
{
    QStringList entries;
    // The match is exact: at "/settings" without pageToolbar the "Settings" entry drops out, while
    // at "/settings/theme" it stays and "ThemeSettings" drops out.
    if (pageToolbar || currentLocation != u"/settings"_s)
        entries.append(u"Settings"_s);
    if (pageToolbar || currentLocation != u"/settings/theme"_s)
        entries.append(u"ThemeSettings"_s);
    if (updateAvailable)
        entries.append(u"Update"_s);
    entries.append(u"Reconnect"_s);
    return entries;
}

ToolbarEntriesModel::ToolbarEntriesModel(QObject* parent)
    : RowListModel<QString>({ { "entry", [](const QString& key) { return key; } } }, parent)
{
    refresh();
}

void ToolbarEntriesModel::setCurrentLocation(const QString& location)
{
    if (m_currentLocation == location)
        return;
    m_currentLocation = location;
    refresh();
    Q_EMIT currentLocationChanged();
}

void ToolbarEntriesModel::setPageToolbar(bool pageToolbar)
{
    if (m_pageToolbar == pageToolbar)
        return;
    m_pageToolbar = pageToolbar;
    refresh();
    Q_EMIT pageToolbarChanged();
}

void ToolbarEntriesModel::setUpdate(UpdateViewModel* update)
{
    if (m_update == update)
        return;
    // Without this the old view model would go on refreshing the rows after being replaced.
    if (m_update)
        disconnect(m_update, nullptr, this, nullptr);
    m_update = update;
    if (m_update)
        connect(m_update, &UpdateViewModel::latestChanged, this, &ToolbarEntriesModel::refresh);
    refresh();
    Q_EMIT updateChanged();
}

void ToolbarEntriesModel::refresh()
{
    // With no view model set, or one already destroyed, the "Update" entry is left out.
    assign(toolbarEntryKeys(m_currentLocation, m_pageToolbar, m_update && m_update->updateAvailable()),
        [](const QString& key) { return key; });
}
