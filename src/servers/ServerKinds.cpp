#include "servers/ServerKinds.h"

#include "model/MusicServerSettings.h"
#include "model/ServerConfig.h"
#include "model/ServerCredential.h"
#include "servers/PagedList.h"

#include <algorithm>
#include <array>

// Each kind's record, defined in its folder. A new kind adds its name here and
// its row to the table below.
extern const ServerKind navidromeServerKind, subsonicServerKind, jellyfinServerKind, embyServerKind,
    audioStationServerKind, plexServerKind;

namespace {

// Every kind, once. Navidrome's error link stands before the Subsonic reply
// check, which reads the Subsonic-interface answers of both.
constexpr std::array<const ServerKind*, 6> kindTable {
    &navidromeServerKind,
    &subsonicServerKind,
    &jellyfinServerKind,
    &embyServerKind,
    &audioStationServerKind,
    &plexServerKind,
};

// Calls read with the identity of the registry holding the credential's
// server, or with an empty identity.
template<typename Read> auto withDevice(const ServerCredential& credential, Read read)
{
    const MusicServerSettings* registry = credential.server() ? credential.server()->registry() : nullptr;
    if (registry)
        return read(*registry);
    const MusicServerSettings none;
    return read(none);
}

} // namespace

bool SongSources::has(QStringView type) const
{
    static constexpr std::pair<QStringView, Source> names[] {
        { u"all_music", allMusic },
        { u"local_music", localMusic },
        { u"starred_music", starredMusic },
        { u"suggest", suggest },
        { u"album", album },
        { u"song_list", songList },
        { u"folder", folder },
    };
    Source source = other;
    for (const auto& [name, named] : names) {
        if (type == name)
            source = named;
    }
    return m_bits & source;
}

std::span<const ServerKind* const> serverKinds()
{
    return kindTable;
}

const ServerKind& serverKind(MusicServerType type)
{
    const auto found = std::find_if(
        kindTable.begin(), kindTable.end(), [type](const ServerKind* kind) { return kind->type == type; });
    // Every enumerator is in the table; a value outside it is read as Plex.
    return found == kindTable.end() ? plexServerKind : **found;
}

HttpHeaders credentialHeaders(const ServerCredential& credential, const ServerKind& kind)
{
    HttpHeaders headers = withDevice(
        credential, [&](const MusicServerSettings& device) { return kind.credentialHeaders(credential, device); });
    // A header value is one line: nothing typed into a setting may start another.
    for (auto& entry : headers)
        entry.second.replace('\r', "").replace('\n', "");
    return headers;
}

HttpFields loginBody(const ServerCredential& credential, const ServerKind& kind)
{
    return withDevice(
        credential, [&](const MusicServerSettings& device) { return kind.loginBody(credential, device); });
}

QString sortKeyParam(Sort sort, const ServerKind& kind)
{
    return kind.sortWord(sort);
}

QString sortOrderParam(const SortOption& option, const ServerKind& kind)
{
    return kind.directionWord(option.descending);
}

QString streamFormatParam(AudioFormat format, const ServerKind& kind)
{
    if (format != AudioFormat::origin)
        return enumName(format);
    return kind.originFormat.toString();
}

HttpHeaders credentialHeaders(const ServerCredential& credential, MusicServerType kind)
{
    return credentialHeaders(credential, serverKind(kind));
}

HttpFields loginBody(const ServerCredential& credential, MusicServerType kind)
{
    return loginBody(credential, serverKind(kind));
}

QString sortKeyParam(Sort sort, MusicServerType kind)
{
    return sortKeyParam(sort, serverKind(kind));
}

QString sortOrderParam(const SortOption& option, MusicServerType kind)
{
    return sortOrderParam(option, serverKind(kind));
}

QString streamFormatParam(AudioFormat format, MusicServerType kind)
{
    return streamFormatParam(format, serverKind(kind));
}
