#pragma once

#include <QString>

#include <optional>

class PreferencesStore;

// Where the Plex account service is reached. The address is a preference, text
// key "plex_account_service" of the preferences store, so that a test or a
// private mirror can stand in for the public service.
namespace plexaccount {

inline constexpr QStringView settingKey = u"plex_account_service";
inline constexpr QStringView defaultBaseUrl = u"https://plex.tv/";

// The address stored in the preferences, or the default without one. The
// address receives the account's password, so only https is taken, or plain
// http to this machine (a loopback address); anything else falls back to the
// default. Read once at start; every Plex client made later is handed it.
QString baseUrl(const PreferencesStore& store);
// The address as baseUrl would take it, ending with "/"; none when refused.
std::optional<QString> acceptedBaseUrl(const QString& text);

} // namespace plexaccount
