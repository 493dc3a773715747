#pragma once

#include "shell/RowListModel.h"

#include <functional>

// The rows of a library page that loads them itself: the page sets the state
// the list footer shows, and a tap on the failed footer asks the page again.
template<typename Row> class BrowseRows : public RowListModel<Row>
{
public:
    using RowListModel<Row>::RowListModel;
    using ListModelBase::setStatus;

    std::function<void()> onRetry;

    void retry() override
    {
        if (this->failed() && onRetry)
            onRetry();
    }
};
