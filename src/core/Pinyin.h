#pragma once

#include <QString>
#include <QStringView>

// Mandarin pinyin initials for the characters U+4E00 to U+9FA5 and "〇". A run of
// such characters is read as phrases where the system's phrase dictionary knows
// them, so that a polyphonic character takes the reading of its word (重庆 gives
// "cq", not "zq"); any other character takes its own reading. Both tables are
// built once, on first use; after that a character costs an array read and a
// run a hash probe a character.

// Whether the character has an entry in the table.
inline bool hasPinyinInitial(char16_t character)
{
    return (character >= 0x4E00 && character <= 0x9FA5) || character == 0x3007;
}
// The lower-case first letter of the character's own reading, without regard to
// any phrase; the character itself when it has no entry or no reading.
char16_t pinyinInitial(char16_t character);
// Writes the initials of run, whose characters all have an entry, at out, one
// for one, and returns the end of what it wrote.
char16_t* writePinyinInitials(QStringView run, char16_t* out);
// Every Chinese character replaced by the lower-case initial of its reading,
// every other character kept as it is.
QString pinyinInitials(QStringView text);
// Builds the tables now instead of on first use, e.g. on a worker at start.
void preparePinyinTable();
