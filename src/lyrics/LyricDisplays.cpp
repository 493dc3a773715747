/*
 * Provides one shared, stateless LyricDisplays without any display, built on the first call of
 * none(), so callers need no null check.
 */
#include "lyrics/LyricDisplays.h"

namespace {

class NoLyricDisplays final : public LyricDisplays
{
public:
    DesktopLyricBridge* desktopLyrics() const override { return nullptr; }
    StatusBarChannelHandler* statusBar() const override { return nullptr; }
    bool appInBackground() const override { return false; }
};

} // namespace

LyricDisplays& LyricDisplays::none()
{
    static NoLyricDisplays nothing;
    return nothing;
}
