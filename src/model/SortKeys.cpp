#include "model/SortKeys.h"

#include "model/Pinyin.h"

namespace {

constexpr qsizetype paddedDigits = 10;

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Pinyin initials and lower case in one pass over the text.
void appendKey(QString& out, QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out.append(QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u));
        } else if (hasPinyinInitial(u)) {
            out.append(QChar(pinyinInitial(u)));
        } else {
            out.append(c);
        }
    }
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
    // Fast path for the common case of ASCII digits; other decimal digits take the
    // general route through songSortKey.
    QString key;
    key.reserve(title.size() + paddedDigits);
    qsizetype i = 0;
    while (i < title.size()) {
        const char16_t u = title[i].unicode();
        if (!isAsciiDigit(u)) {
            if (u >= 0x80 && title[i].isDigit())
                return lowerNonAscii(nameSortKey(songSortKey(title)));
            appendKey(key, title.mid(i, 1));
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < title.size() && title[end].isDigit())
            ++end;
        const qsizetype length = end - i;
        for (qsizetype pad = length; pad < paddedDigits; ++pad)
            key.append(u'0');
        key.append(title.mid(i, length));
        i = end;
    }
    return lowerNonAscii(std::move(key));
}

QString nameSortKey(QStringView name)
{
    QString key;
    key.reserve(name.size());
    appendKey(key, name);
    return lowerNonAscii(std::move(key));
}

QString namesSortKey(const QStringList& names)
{
    QString key;
    for (const QString& name : names)
        appendKey(key, name);
    return lowerNonAscii(std::move(key));
}
