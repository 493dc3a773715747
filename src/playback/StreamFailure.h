#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Why a song's stream could not become audio, as the proxy or the engine saw it.
struct StreamFailure
{
    enum class Kind {
        // The server answered with an error status.
        httpStatus,
        // The server answered a success that carries its own error.
        serverError,
        // The answer is a page of text, not audio.
        notAudio,
        // The server could not be reached or broke off before answering.
        unreachable,
        // The engine could not open or play what it got.
        engine,
    };
    Kind kind = Kind::engine;
    int status = 0;
    // The server's own message, the content type, the network's or the engine's error.
    QString detail;

    bool operator==(const StreamFailure&) const = default;
};

// The cause for the log, the same in every language.
QString streamFailureLogText(const StreamFailure& failure);
// The cause in the language in use, for the user.
QString streamFailureCause(const StreamFailure& failure);
// The whole report: what could not be played and why.
QString streamFailureText(const StreamFailure& failure, const QString& songTitle);

// A content type that names text (a page, JSON, XML), never audio.
bool isTextContentType(const QByteArray& contentType);
// Bytes that read as text (no control bytes but tab and line ends, valid
// UTF-8) and start like a page: no audio file looks like that.
bool looksLikeTextPage(const QByteArray& head);
// The message an error page or error answer carries (a Subsonic error, a JSON
// "message" or "error", an HTML title, else its first line), short and redacted.
std::optional<QString> serverMessageOf(const QByteArray& body);
// What a textual answer says of itself; none when it holds no error.
std::optional<StreamFailure> failureOfAnswer(
    int status, const QByteArray& reason, const QByteArray& contentType, const QByteArray& body);
