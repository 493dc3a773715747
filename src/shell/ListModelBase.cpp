/*
 * Derives the row count signal from the model's own signals and keeps the loading status,
 * announcing it only when it really changes.
 */
#include "shell/ListModelBase.h"

ListModelBase::ListModelBase(QObject* parent)
    : QAbstractListModel(parent)
{
    // Every change of the row count, whichever way it came.
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(this, signal, this, &ListModelBase::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ListModelBase::countChanged);
}

int ListModelBase::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : size();
}

void ListModelBase::setStatus(Status status, QString errorText)
{
    // Cleared before the comparison, so a text passed with another status cannot pass for a
    // change.
    if (status != Status::failed)
        errorText.clear();
    if (m_status == status && m_errorText == errorText)
        return;
    m_status = status;
    m_errorText = std::move(errorText);
    Q_EMIT statusChanged();
}
