/*
 * Links playback with the launcher's status item over a method channel. Outward, start() sends the
 * stored width and syncTitleAndStatusBar() sends the buttons and, on a song change, the song's
 * text; inward, handleCall() answers a button click and passes its type to playControl(). Playback
 * and settings are reached through the context, which does not own them, so they must outlive the
 * handler.
 */
#include "lyrics/StatusBarChannelHandler.h"

#include <QCoreApplication>

#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"
#include "preferences/AppSettings.h"

#include <cstdio>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// What the launcher's call failed with goes to the console; the call was
// answered already.
void printFailure(const QString& error)
{
    std::fputs((u"Error Occurred: "_s + error + u"\nStackTrace: "_s + u"(none)"_s + u"\n"_s).toLocal8Bit().constData(),
        stderr);
}

class NoStatusBarPlayback final : public StatusBarPlayback
{
public:
    bool hasPlayer() const override { return false; }
    bool playing() const override { return false; }
    void togglePlayPause() override { }
    void next() override { }
    void previous() override { }
    std::optional<StatusBarSong> currentSong() const override { return std::nullopt; }
    QCoro::Task<bool> setFavourite(bool, QStringList) override { co_return false; }
    void setWindowTitle(const QString&) override { }
};

} // namespace

StatusBarPlayback& StatusBarPlayback::none()
{
    static NoStatusBarPlayback nothing;
    return nothing;
}

bool StatusBarChannelHandler::enabled() const
{
    return m_context.settings && m_context.settings->playerSettings.enableStatusBarLyric;
}

StatusBarChannelHandler::StatusBarChannelHandler(MethodMessenger& messenger, StatusBarContext context, QObject* parent)
    : QObject(parent)
    , m_channel(messenger, statusBarChannelName, MethodMessenger::Side::application)
    , m_context(std::move(context))
{
}

StatusBarChannelHandler::~StatusBarChannelHandler()
{
    // A call still on its way must not reach a handler that is gone.
    m_channel.setMethodCallHandler({});
}

void StatusBarChannelHandler::registerStatusBarChannel()
{
    // The callback holds a bare this, which is why the destructor has to take it off the channel.
    m_channel.setMethodCallHandler([this](const MethodCall& call, MethodReply reply) { handleCall(call, reply); });
}

void StatusBarChannelHandler::start()
{
    registerStatusBarChannel();
    if (enabled())
        showStatusBarItems(std::nullopt, double(m_context.settings->playerSettings.macStatusBarWidth));
}

void StatusBarChannelHandler::handleCall(const MethodCall& call, MethodReply reply)
{
    // Answered at once; the action runs on after the answer.
    reply(MethodResult::success());
    if (call.method != u"playControl"_s)
        return;
    try {
        // Arguments that are not a map give an empty map and so an empty type, which ends in the
        // warning for unknown types.
        playControl(call.arguments.toMap().value(u"type"_s).toString());
    } catch (const std::exception& error) {
        printFailure(QString::fromLocal8Bit(error.what()));
    }
}

void StatusBarChannelHandler::playControl(const QString& type)
{
    if (type == u"play"_s || type == u"pause"_s) {
        if (m_context.playback.hasPlayer())
            m_context.playback.togglePlayPause();
    } else if (type == u"next"_s) {
        m_context.playback.next();
    } else if (type == u"previous"_s) {
        m_context.playback.previous();
    } else if (type == u"love"_s || type == u"unlove"_s) {
        // The try block in handleCall() covers only what is thrown before the task is handed over;
        // later failures come through this callback.
        startTask(this, toggleCurrentFavourite(), {}, [](const TaskFailure& failure) { printFailure(failure.text); });
    } else {
        logWarning(u"Unknown status bar button type: "_s + type);
    }
}

QCoro::Task<void> StatusBarChannelHandler::toggleCurrentFavourite()
{
    const std::optional<StatusBarSong> song = m_context.playback.currentSong();
    if (!song)
        co_return;
    // The opposite of the mark read above is sent, whichever of the two button types was clicked.
    // The call takes itemId, not the queue song's id.
    QCoro::Task<bool> change = m_context.playback.setFavourite(!song->favourite, QStringList { song->itemId });
    co_await std::move(change);
}

QStringList StatusBarChannelHandler::buildStatusBarButtons() const
{
    const bool playing = m_context.playback.playing();
    const std::optional<StatusBarSong> song = m_context.playback.currentSong();
    // A playing favourite gives previous, pause, next, unlove; without a song the last button is
    // love.
    return { u"previous"_s, playing ? u"pause"_s : u"play"_s, u"next"_s,
        song && song->favourite ? u"unlove"_s : u"love"_s };
}

void StatusBarChannelHandler::syncTitleAndStatusBar()
{
    const bool playing = m_context.playback.playing();
    const QString state = playing ? QCoreApplication::translate("StatusBarChannelHandler", "Playing")
                                  : QCoreApplication::translate("StatusBarChannelHandler", "Paused");
    const std::optional<StatusBarSong> song = m_context.playback.currentSong();
    const QString title = song && !song->title.isEmpty() ? song->title : u"Tolvane"_s;
    m_context.playback.setWindowTitle(state + u" - "_s + title);
    const QStringList buttons = buildStatusBarButtons();
    // The window title above is set even with the item off. Leaving before m_lastSongId changes
    // means a song that began meanwhile still counts as new once the item is on.
    if (!enabled())
        return;
    const std::optional<QString> songId = song ? std::optional<QString>(song->id) : std::nullopt;
    // The song's text goes out only on a change, so repeated syncs do not overwrite a lyric sent
    // since. An emptied queue sends an empty text once.
    if (songId != m_lastSongId) {
        m_lastSongId = songId;
        updateStatusBarLyric(song ? song->titleArtist : QString());
    }
    showStatusBarItems(buttons, std::nullopt);
}

void StatusBarChannelHandler::showStatusBarItems(std::optional<QStringList> buttons, std::optional<double> width)
{
    // Both keys are present in each message, with an explicit null for the part the caller leaves
    // out: start() gives only the width, a sync only the buttons.
    const QVariantMap arguments {
        { u"buttons"_s, buttons ? QVariant(*buttons) : QVariant::fromValue(nullptr) },
        { u"width"_s, width ? QVariant(*width) : QVariant::fromValue(nullptr) },
    };
    send(u"showStatusItems"_s, arguments, u"Failed to show status items: "_s);
}

void StatusBarChannelHandler::updateStatusBarLyric(const QString& text)
{
    send(u"updateLyrics"_s, QVariantMap { { u"lyric"_s, text } }, u"Failed to update lyrics: "_s);
}

void StatusBarChannelHandler::hideStatusBarItems()
{
    send(u"hideStatusItems"_s, QVariant(), u"Failed to hide status items: "_s);
}

void StatusBarChannelHandler::send(const QString& method, QVariant arguments, QString failurePrefix)
{
    // The callback copies the prefix and does not touch the handler, so an answer may come after
    // the handler is gone.
    m_channel.invokeMethod(method, std::move(arguments), [failurePrefix](const MethodResult& result) {
        if (result.kind == MethodResult::Kind::error)
            logError(failurePrefix + result.errorMessage);
    });
}
