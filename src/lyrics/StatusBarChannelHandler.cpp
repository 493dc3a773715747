#include "lyrics/StatusBarChannelHandler.h"

#include <QCoreApplication>

#include "core/Log.h"
#include "core/Texts.h"
#include "core/ViewModelTask.h"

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

} // namespace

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
    m_channel.setMethodCallHandler([this](const MethodCall& call, MethodReply reply) { handleCall(call, reply); });
}

void StatusBarChannelHandler::start()
{
    registerStatusBarChannel();
    if (m_context.enabled && m_context.enabled())
        showStatusBarItems(std::nullopt, m_context.width ? double(m_context.width()) : 300.0);
}

void StatusBarChannelHandler::handleCall(const MethodCall& call, MethodReply reply)
{
    // Answered at once; the action runs on after the answer.
    reply(MethodResult::success());
    if (call.method != u"playControl"_s)
        return;
    try {
        playControl(call.arguments.toMap().value(u"type"_s).toString());
    } catch (const std::exception& error) {
        printFailure(QString::fromLocal8Bit(error.what()));
    }
}

void StatusBarChannelHandler::playControl(const QString& type)
{
    if (type == u"play"_s || type == u"pause"_s) {
        if (m_context.hasPlayer && m_context.hasPlayer() && m_context.togglePlayPause)
            m_context.togglePlayPause();
    } else if (type == u"next"_s) {
        if (m_context.next)
            m_context.next();
    } else if (type == u"previous"_s) {
        if (m_context.previous)
            m_context.previous();
    } else if (type == u"love"_s || type == u"unlove"_s) {
        startTask(this, toggleCurrentFavourite(), {}, [](const TaskFailure& failure) { printFailure(failure.text); });
    } else {
        logWarning(u"Unknown status bar button type: "_s + type);
    }
}

QCoro::Task<void> StatusBarChannelHandler::toggleCurrentFavourite()
{
    const std::optional<StatusBarSong> song = m_context.currentSong ? m_context.currentSong() : std::nullopt;
    if (!song || !m_context.setFavourite)
        co_return;
    QCoro::Task<bool> change = m_context.setFavourite(!song->favourite, QStringList { song->itemId });
    co_await std::move(change);
}

QStringList StatusBarChannelHandler::buildStatusBarButtons() const
{
    const bool playing = m_context.playing && m_context.playing();
    const std::optional<StatusBarSong> song = m_context.currentSong ? m_context.currentSong() : std::nullopt;
    return { u"previous"_s, playing ? u"pause"_s : u"play"_s, u"next"_s,
        song && song->favourite ? u"unlove"_s : u"love"_s };
}

void StatusBarChannelHandler::syncTitleAndStatusBar()
{
    const bool playing = m_context.playing && m_context.playing();
    const QString state = playing ? QCoreApplication::translate("StatusBarChannelHandler", "Playing")
                                  : QCoreApplication::translate("StatusBarChannelHandler", "Paused");
    const std::optional<StatusBarSong> song = m_context.currentSong ? m_context.currentSong() : std::nullopt;
    const QString title = song && !song->title.isEmpty() ? song->title : u"Tolvane"_s;
    if (m_context.setWindowTitle)
        m_context.setWindowTitle(state + u" - "_s + title);
    const QStringList buttons = buildStatusBarButtons();
    if (!m_context.enabled || !m_context.enabled())
        return;
    const std::optional<QString> songId = song ? std::optional<QString>(song->id) : std::nullopt;
    if (songId != m_lastSongId) {
        m_lastSongId = songId;
        updateStatusBarLyric(song ? song->titleArtist : QString());
    }
    showStatusBarItems(buttons, std::nullopt);
}

void StatusBarChannelHandler::showStatusBarItems(std::optional<QStringList> buttons, std::optional<double> width)
{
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
    m_channel.invokeMethod(method, std::move(arguments), [failurePrefix](const MethodResult& result) {
        if (result.kind == MethodResult::Kind::error)
            logError(failurePrefix + result.errorMessage);
    });
}
