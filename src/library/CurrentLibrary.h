#pragma once

class LibraryRepository;
class LibrarySyncService;

// The library of the current server as screens reach it: its repository
// (every read and local write) and its synchronisation. Both are null while
// no library file is open, e.g. after opening it failed.
class CurrentLibrary
{
public:
    virtual ~CurrentLibrary() = default;

    virtual LibraryRepository* repository() const = 0;
    virtual LibrarySyncService* sync() = 0;

    // One without a library file.
    static CurrentLibrary& none();
};
