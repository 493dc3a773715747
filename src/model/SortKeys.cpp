#include "model/SortKeys.h"

#include "core/Pinyin.h"

#include <algorithm>

namespace {

constexpr qsizetype paddedDigits = 10;

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The key of one character that is not Chinese: ASCII letters lowered,
// everything else kept. needsLower is set for a character that needs the full
// case mapping afterwards.
char16_t keyChar(char16_t u, bool& needsLower)
{
    if (u < 0x80)
        return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
    needsLower = true;
    return u;
}

// Writes the key of the character at i, or of the whole run of Chinese
// characters starting there (read as phrases), at out; advances i past it.
char16_t* writeKeyAt(char16_t* out, QStringView text, qsizetype& i, bool& needsLower)
{
    if (!hasPinyinInitial(text[i].unicode())) {
        *out++ = keyChar(text[i++].unicode(), needsLower);
        return out;
    }
    qsizetype end = i + 1;
    while (end < text.size() && hasPinyinInitial(text[end].unicode()))
        ++end;
    out = writePinyinInitials(text.sliced(i, end - i), out);
    i = end;
    return out;
}

// Non-ASCII letters need full case mapping (e.g. "Σ", "İ").
QString lowerNonAscii(QString key)
{
    for (const QChar c : std::as_const(key)) {
        if (c.unicode() >= 0x80 && !hasPinyinInitial(c.unicode()))
            return key.toLower();
    }
    return key;
}

// Writes the key of text at out (one character for one) and returns the end.
char16_t* writeKey(char16_t* out, QStringView text, bool& needsLower)
{
    for (qsizetype i = 0; i < text.size();)
        out = writeKeyAt(out, text, i, needsLower);
    return out;
}

} // namespace

QString songSortKey(QStringView text)
{
    QString result;
    result.reserve(text.size() + paddedDigits);
    qsizetype i = 0;
    while (i < text.size()) {
        if (!text[i].isDigit()) {
            result.append(text[i]);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && text[end].isDigit())
            ++end;
        const qsizetype length = end - i;
        if (length < paddedDigits)
            result.append(QString(paddedDigits - length, u'0'));
        result.append(text.mid(i, length));
        i = end;
    }
    return result;
}

QString titleSortKey(QStringView title)
{
    // The key is written in place, sized by a first pass over the digit runs.
    // Decimal digits other than ASCII take the general route.
    qsizetype size = title.size();
    for (qsizetype i = 0; i < title.size();) {
        const char16_t u = title[i].unicode();
        if (u >= 0x80 && title[i].isDigit())
            return lowerNonAscii(nameSortKey(songSortKey(title)));
        if (!isAsciiDigit(u)) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < title.size() && title[end].isDigit())
            ++end;
        size += std::max<qsizetype>(0, paddedDigits - (end - i));
        i = end;
    }
    QString key(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    bool needsLower = false;
    for (qsizetype i = 0; i < title.size();) {
        const char16_t u = title[i].unicode();
        if (!isAsciiDigit(u)) {
            out = writeKeyAt(out, title, i, needsLower);
            continue;
        }
        qsizetype end = i + 1;
        while (end < title.size() && title[end].isDigit())
            ++end;
        for (qsizetype pad = end - i; pad < paddedDigits; ++pad)
            *out++ = u'0';
        for (; i < end; ++i)
            *out++ = keyChar(title[i].unicode(), needsLower);
    }
    return needsLower ? key.toLower() : key;
}

QString nameSortKey(QStringView name)
{
    QString key(name.size(), Qt::Uninitialized);
    bool needsLower = false;
    writeKey(reinterpret_cast<char16_t*>(key.data()), name, needsLower);
    return needsLower ? key.toLower() : key;
}

QString namesSortKey(const QStringList& names)
{
    qsizetype size = 0;
    for (const QString& name : names)
        size += name.size();
    QString key(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    bool needsLower = false;
    for (const QString& name : names)
        out = writeKey(out, name, needsLower);
    return needsLower ? key.toLower() : key;
}
