#pragma once

#include "core/ViewModelTask.h"
#include "servers/PagedList.h"
#include "shell/RowListModel.h"

#include <QCoro/QCoroTask>

#include <functional>

// A list that loads its rows a page at a time as the view scrolls to its end
// (`canFetchMore`/`fetchMore`, which QML views call by themselves). Each page
// is appended as inserted rows; the list is at its end after an empty page, a
// whole-list answer (page size 0), a page that reaches the total, or a page
// shorter than asked. A failed page leaves the rows loaded so far and waits
// for `retry`.
template<typename Row> class PagedListModel : public RowListModel<Row>
{
public:
    using Status = ListModelBase::Status;
    // Answers page `page` (from 1) of `pageSize` rows. Build it as a plain lambda
    // that calls a coroutine function with its captures passed by value: the
    // task may outlive the lambda.
    using Loader = std::function<QCoro::Task<PagedList<Row>>(int page, int pageSize)>;

    PagedListModel(QList<typename RowListModel<Row>::Role> roles, int pageSize, QObject* parent = nullptr)
        : RowListModel<Row>(std::move(roles), parent)
        , m_pageSize(pageSize)
    {
    }

    // Sets what loads the pages and starts over from the first page, which is
    // loaded when the view asks (or at once with `reload`).
    void setLoader(Loader loader)
    {
        m_loader = std::move(loader);
        restart();
    }

    int pageSize() const { return m_pageSize; }
    // The pages loaded so far.
    int pagesLoaded() const { return m_pages; }

    bool canFetchMore(const QModelIndex& parent) const override
    {
        return !parent.isValid() && m_loader && this->status() == Status::idle;
    }

    void fetchMore(const QModelIndex& parent) override
    {
        if (!canFetchMore(parent))
            return;
        this->setStatus(Status::loading);
        const int page = m_pages + 1;
        const quint64 generation = m_generation;
        startTask<QObject*, PagedList<Row>>(
            this, m_loader(page, m_pageSize),
            [this, generation](PagedList<Row> answer) {
                if (generation == m_generation)
                    pageArrived(std::move(answer));
            },
            [this, generation](const TaskFailure& failure) {
                if (generation != m_generation)
                    return;
                logUnhandledTaskFailure(failure);
                this->setStatus(Status::failed, failure.text);
            });
    }

    void retry() override
    {
        if (this->status() != Status::failed)
            return;
        this->setStatus(Status::idle);
        fetchMore({});
    }

    void reload() override
    {
        restart();
        fetchMore({});
    }

private:
    // A page still on its way when the list starts over is dropped on arrival.
    void restart()
    {
        ++m_generation;
        m_pages = 0;
        this->clear();
        this->setStatus(Status::idle);
    }

    void pageArrived(PagedList<Row> answer)
    {
        ++m_pages;
        const int received = int(answer.items.size());
        const int asked = answer.pageSize;
        this->appendRows(std::move(answer.items));
        const bool end = received == 0 || asked == 0 || received < asked
            || (answer.total && qint64(m_pages) * asked >= *answer.total);
        this->setStatus(end ? Status::end : Status::idle);
    }

    Loader m_loader;
    int m_pageSize;
    int m_pages = 0;
    quint64 m_generation = 0;
};
