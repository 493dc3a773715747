/*
 * Runs the song-list pages' server calls as coroutines: details through the library repository,
 * album rating and starring through the client, and the question asked before streaming on a
 * mobile network. The server calls hold the client as a shared pointer, so it lives until they
 * finish. A missing library or client ends them early with no value or false, and no toast.
 */
#include "browse/CurrentServerCalls.h"

#include "library/repository/LibraryRepository.h"
#include "preferences/AppSettings.h"
#include "servers/Connectivity.h"
#include "servers/MusicServerClient.h"
#include "shell/SongActions.h"
#include "shell/UserPrompts.h"

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<LibraryAlbum>> fetchAlbumDetailOn(
    LibraryRepository* library, std::shared_ptr<MusicServerClient> client, QString albumId, bool force)
{
    if (!library || !client)
        co_return std::nullopt;
    co_return co_await library->fetchAlbumDetail(*client, std::move(albumId), force);
}

QCoro::Task<std::optional<LibrarySong>> fetchSongDetailOn(
    LibraryRepository* library, std::shared_ptr<MusicServerClient> client, QString songId, bool force)
{
    if (!library || !client)
        co_return std::nullopt;
    co_return co_await library->fetchSongDetail(*client, std::move(songId), force);
}

QCoro::Task<bool> changeAlbumOn(std::shared_ptr<MusicServerClient> client, UserPrompts& prompts, QString albumId,
    std::optional<int> rating, std::optional<bool> star)
{
    if (!client)
        co_return false;
    ItemTarget target;
    target.albumId = albumId;
    std::function<QCoro::Task<void>()> call = [client, target, rating, star]() -> QCoro::Task<void> {
        // A rating wins over a star: 4 with `star` true only rates. With neither given the last
        // branch unstars, so callers have to pass one.
        if (rating) {
            co_await client->rateItem(*rating, target);
        } else if (star.value_or(false)) {
            co_await client->addFavorite(target);
        } else {
            co_await client->removeFavorite(target);
        }
    };
    std::function<void(const QString&)> failed = [&prompts](const QString& text) { prompts.showFailureToast(text); };
    co_return co_await runServerCall(std::move(call), std::move(failed));
}

QCoro::Task<bool> mayStreamOn(AppSettings* settings, const Connectivity& network, UserPrompts& prompts)
{
    if (!settings || settings->transformSettings.allowMobileStream || !network.onMobileNetwork())
        co_return true;
    const QVariantMap none;
    const std::optional<QVariant> answer = co_await prompts.showPanel(u"MobileStreamDialog"_s, none, true);
    // A dialog closed without an answer leaves the choice empty, which means no. "once" allows
    // this play without saving, so the next one asks again.
    const QString choice = answer ? answer->toString() : QString();
    if (choice == u"lift"_s) {
        settings->transformSettings.allowMobileStream = true;
        settings->saveTransformSettings();
    }
    co_return choice == u"lift"_s || choice == u"once"_s;
}
