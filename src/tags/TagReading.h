#pragma once

#include "TagCommon.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

class QIODevice;

// The part of a file's tags the rest of the application uses.
struct TagReadResult
{
    std::optional<QString> lyrics;
    QList<Picture> pictures;
    QList<QString> genres;
};

// The answer when no reader applies or a file holds nothing readable.
struct EmptyTagReadResult : TagReadResult
{
};

bool isId3File(TagFile& file);
bool isFlacFile(TagFile& file);
bool isMp4File(TagFile& file);
bool isOggFile(TagFile& file);

// Picks the reader by the leading bytes of the open device and reduces its record.
// Never throws: whatever the bytes, the answer is a result. The whole record is read
// only to check that it reduces to the same result.
TagReadResult readAudioTagsFrom(QIODevice& device, TagScope scope = TagScope::resultOnly);
