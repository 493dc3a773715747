#pragma once

class QUrl;

// Opens an address outside the program, in the system's handler for it.
class LinkOpener
{
public:
    virtual ~LinkOpener() = default;

    // Whether the system's handler took it.
    virtual bool open(const QUrl& url) = 0;

    // The desktop's handlers.
    static LinkOpener& desktop();
    // One that opens nothing and answers false.
    static LinkOpener& none();
};
