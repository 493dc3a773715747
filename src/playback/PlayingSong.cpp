#include "playback/PlayingSong.h"

namespace {

class NoSong final : public PlayingSong
{
public:
    std::optional<QString> rowId() const override { return std::nullopt; }
    void reload() override { }
};

} // namespace

PlayingSong& PlayingSong::none()
{
    static NoSong nothing;
    return nothing;
}
