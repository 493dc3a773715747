#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The rows of a list model as a view reads them: one map per row of role name
// to value, through the model's role names. Empty for no model.
inline QVariantList rowsOf(const QAbstractItemModel* model)
{
    QVariantList rows;
    if (!model)
        return rows;
    const QHash<int, QByteArray> names = model->roleNames();
    for (int row = 0; row < model->rowCount(); ++row) {
        QVariantMap map;
        for (auto it = names.begin(); it != names.end(); ++it)
            map.insert(QString::fromUtf8(it.value()), model->data(model->index(row, 0), it.key()));
        rows.append(map);
    }
    return rows;
}

// One role of every row, in order.
inline QStringList roleTexts(const QAbstractItemModel* model, const QString& role)
{
    QStringList texts;
    for (const QVariant& row : rowsOf(model))
        texts.append(row.toMap().value(role).toString());
    return texts;
}
