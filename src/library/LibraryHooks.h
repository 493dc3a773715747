#pragma once

#include <QString>

#include <optional>

// What the library repository needs of the shell (toasts, the loading overlay)
// and of playback (the current queue entry). The library is handed the
// program's one when it is made; until the shell exists the do-nothing one answers.
class LibraryHooks
{
public:
    virtual ~LibraryHooks() = default;

    // One text toast at a time, replaced in place.
    virtual void showTextToast(const QString& text) = 0;
    // `progress` runs from 0 to 1.
    virtual void showLoading(const QString& message, double progress) = 0;
    virtual void dismissLoading() = 0;

    // The server item id of the current queue entry, none when nothing is queued.
    virtual std::optional<QString> currentSongItemId() const = 0;
    // Reads the current entry's details again from the library; not awaited.
    virtual void loadCurrentSongDetails() = 0;
};

class NullLibraryHooks : public LibraryHooks
{
public:
    void showTextToast(const QString&) override { }
    void showLoading(const QString&, double) override { }
    void dismissLoading() override { }
    std::optional<QString> currentSongItemId() const override { return std::nullopt; }
    void loadCurrentSongDetails() override { }
};

// The process-wide one that answers while none is installed.
LibraryHooks& nullLibraryHooks();
