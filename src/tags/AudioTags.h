#pragma once

#include "TagReading.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <stdexcept>

// The one error readAudioTags reports: the file could not be opened.
class TagFileOpenError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads the tags of one file on disk, off the calling thread. Throws
// TagFileOpenError when the file cannot be opened; the file is closed afterwards
// whatever the outcome.
QCoro::Task<TagReadResult> readAudioTags(QString path);
