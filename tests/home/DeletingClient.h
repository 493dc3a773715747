#pragma once

#include "library/repository/FakeLibraryClient.h"

#include <stdexcept>

// A client of a kind that deletes songs on the server, answering as told.
class DeletingClient : public FakeLibraryClient, public ItemDeleter
{
public:
    DeletingClient()
        : FakeLibraryClient(MusicServerType::jellyfin, u"srv"_s, false)
    {
    }
    std::optional<bool> answer;
    QStringList asked;
    QCoro::Task<bool> deleteItems(QStringList ids) override
    {
        asked = ids;
        if (!answer)
            throw std::runtime_error("server down");
        co_return *answer;
    }
};
