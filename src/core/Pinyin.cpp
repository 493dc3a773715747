#include "core/Pinyin.h"

#include "core/Log.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <array>
#include <memory>

namespace {

constexpr char16_t firstHan = 0x4E00;
constexpr char16_t lastHan = 0x9FA5;
constexpr char16_t ideographicZero = 0x3007; // 〇
constexpr std::size_t hanCount = lastHan - firstHan + 1;

struct PinyinTable
{
    // 0 where the transliteration gave no Latin letter.
    std::array<char16_t, hanCount> han {};
    char16_t zero = u'l';
};

char16_t firstLetter(const icu::UnicodeString& reading, int32_t from, int32_t to)
{
    for (int32_t i = from; i < to; ++i) {
        const char16_t c = reading.charAt(i);
        if (c >= u'a' && c <= u'z')
            return c;
        if (c >= u'A' && c <= u'Z')
            return char16_t(c - u'A' + u'a');
    }
    return 0;
}

std::unique_ptr<PinyinTable> buildTable()
{
    auto table = std::make_unique<PinyinTable>();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> transliterator(
        icu::Transliterator::createInstance(icu::UnicodeString(u"Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !transliterator) {
        logWarning(QStringLiteral("[pinyin] 无法创建拼音转换器: ") + QString::fromLatin1(u_errorName(status)));
        return table;
    }

    // One pass over all characters, one per line, instead of one call each:
    // the per-call cost of the transliterator dominates for single characters.
    icu::UnicodeString text;
    text.getBuffer(int32_t(hanCount * 2 + 2));
    text.releaseBuffer(0);
    for (char16_t c = firstHan;; ++c) {
        text.append(c);
        text.append(u'\n');
        if (c == lastHan)
            break;
    }
    text.append(ideographicZero);
    text.append(u'\n');
    transliterator->transliterate(text);

    std::size_t index = 0;
    int32_t lineStart = 0;
    for (int32_t i = 0; i < text.length(); ++i) {
        if (text.charAt(i) != u'\n')
            continue;
        const char16_t letter = firstLetter(text, lineStart, i);
        if (index < hanCount)
            table->han[index] = letter;
        else if (index == hanCount && letter != 0)
            table->zero = letter;
        ++index;
        lineStart = i + 1;
    }
    if (index != hanCount + 1)
        logWarning(QStringLiteral("[pinyin] 拼音表条目数不符: ") + QString::number(index));
    return table;
}

const PinyinTable& table()
{
    // Thread-safe, one-time construction.
    static const std::unique_ptr<PinyinTable> instance = buildTable();
    return *instance;
}

} // namespace

bool hasPinyinInitial(char16_t character)
{
    return (character >= firstHan && character <= lastHan) || character == ideographicZero;
}

char16_t pinyinInitial(char16_t character)
{
    if (character >= firstHan && character <= lastHan) {
        const char16_t letter = table().han[character - firstHan];
        return letter ? letter : character;
    }
    if (character == ideographicZero)
        return table().zero;
    return character;
}

QString pinyinInitials(QStringView text)
{
    QString result(text.size(), Qt::Uninitialized);
    QChar* out = result.data();
    for (const QChar c : text)
        *out++ = QChar(pinyinInitial(c.unicode()));
    return result;
}

void preparePinyinTable()
{
    (void)table();
}
