#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What every list model shows to QML besides its rows: how many there are and
// where its loading stands. The shared list footer binds to `loading`,
// `failed` and `atEnd`; `retry` loads the page that failed once more.
// RowListModel<Row> holds the rows, PagedListModel<Row> loads them page by page.
class ListModelBase : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a list model is made by the view model that fills it")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY statusChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY statusChanged)
    Q_PROPERTY(bool atEnd READ atEnd NOTIFY statusChanged)
    // The failure's readable text while failed, empty otherwise.
    Q_PROPERTY(QString errorText READ errorText NOTIFY statusChanged)
public:
    // `idle` has more to load (or loads nothing by itself), `end` has all rows.
    enum class Status { idle, loading, failed, end };
    Q_ENUM(Status)

    explicit ListModelBase(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int count() const { return rowCount(); }
    Status status() const { return m_status; }
    bool loading() const { return m_status == Status::loading; }
    bool failed() const { return m_status == Status::failed; }
    bool atEnd() const { return m_status == Status::end; }
    QString errorText() const { return m_errorText; }

    // After a failure: loads the failed page again. Lists that load nothing ignore it.
    Q_INVOKABLE virtual void retry() { }
    // Drops every row and loads from the first page. Lists that load nothing ignore it.
    Q_INVOKABLE virtual void reload() { }
    // Loads the next page when there is one and none is on its way. A view asks
    // this as it reaches its end: the view's own request comes only while it is
    // told of new rows, when a paged list refuses to start a page inside another.
    Q_INVOKABLE void loadMore()
    {
        if (canFetchMore({}))
            fetchMore({});
    }

Q_SIGNALS:
    void countChanged();
    void statusChanged();

protected:
    virtual int size() const = 0;
    void setStatus(Status status, QString errorText = {});

private:
    Status m_status = Status::idle;
    QString m_errorText;
};
