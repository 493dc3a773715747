/*
 * Opens and parses an audio file on a pool thread while the caller's coroutine is suspended. An
 * open failure travels back as a value, and the exception is raised only after the await.
 */
#include "AudioTags.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent>

#include <optional>

namespace {

struct FileOutcome
{
    TagReadResult result;
    // Set only when opening failed; result is then the empty one.
    std::optional<QString> openError;
};

FileOutcome readFileNow(const QString& path)
{
    QFile file(path);
    // Unbuffered: the reader keeps its own small window and skips the rest.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return FileOutcome { EmptyTagReadResult(), file.errorString() };
    FileOutcome outcome { readAudioTagsFrom(file), std::nullopt };
    file.close();
    return outcome;
}

} // namespace

QCoro::Task<TagReadResult> readAudioTags(QString path)
{
    FileOutcome outcome = co_await QtConcurrent::run(readFileNow, path);
    if (outcome.openError)
        throw TagFileOpenError(outcome.openError->toStdString());
    co_return std::move(outcome.result);
}
