#pragma once

#include <QString>
#include <QStringView>

// Mandarin pinyin initials for the characters U+4E00 to U+9FA5 and "〇". The
// table is filled once, on first use, from the system's transliteration rules;
// after that a lookup is one array read.

// Whether the character has an entry in the table.
bool hasPinyinInitial(char16_t character);
// The lower-case first letter of the character's reading; the character itself
// when it has no entry or no reading.
char16_t pinyinInitial(char16_t character);
// Every Chinese character replaced by the lower-case initial of its reading,
// every other character kept as it is.
QString pinyinInitials(QStringView text);
// Builds the table now instead of on first use, e.g. on a worker at start.
void preparePinyinTable();
