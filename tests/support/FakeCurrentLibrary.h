#pragma once

#include "library/CurrentLibrary.h"

// The library a test opened itself; none until it sets one.
class FakeCurrentLibrary final : public CurrentLibrary
{
public:
    LibraryRepository* library = nullptr;
    LibrarySyncService* synchronisation = nullptr;

    LibraryRepository* repository() const override { return library; }
    LibrarySyncService* sync() override { return synchronisation; }
};
