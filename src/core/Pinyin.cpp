/*
 * Replaces Chinese characters by the first letters of their pinyin, one letter per character, so
 * the result is as long as the input. Text is cut into runs of characters that have an initial;
 * within a run the longest dictionary phrase is tried first, because a character's reading can
 * depend on its phrase, and the single-character table covers the rest. Both tables are built
 * together on first use, from the ICU transliterator and the phrase dictionary, and stay unchanged
 * afterwards. If either source fails, the lookups still work with what is left.
 */
#include "core/Pinyin.h"

#include "core/Log.h"

#include <QFile>

#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char16_t firstHan = 0x4E00;
constexpr char16_t lastHan = 0x9FA5;
constexpr char16_t ideographicZero = 0x3007; // 〇
// Both ends are included: 0x9FA5 - 0x4E00 + 1 = 20902.
constexpr std::size_t hanCount = lastHan - firstHan + 1;

// The phrase readings of Debian's rime-data-pinyin-simp: after a YAML header,
// one "phrase<TAB>syllables<TAB>weight" a line, in simplified characters.
constexpr auto phraseDictionary = "/usr/share/rime-data/pinyin_simp.dict.yaml";

struct CharacterTable
{
    // 0 where the transliteration gave no Latin letter.
    std::array<char16_t, hanCount> han {};
    // Used as it stands when the transliteration gives no letter for this character.
    char16_t zero = u'l';

    // The character must be the ideographic zero or lie between firstHan and lastHan, since the
    // subtraction indexes the array unchecked. Without a known letter the character itself is
    // returned, so there is always exactly one unit of output.
    char16_t initial(char16_t c) const
    {
        if (c == ideographicZero)
            return zero;
        const char16_t letter = han[c - firstHan];
        return letter ? letter : c;
    }
};

// The phrases of two or more characters, found by their first two characters
// in an open-addressing table; those that share them are stored longest first,
// so the first that fits is the longest match.
class PhraseTable
{
public:
    struct Entry
    {
        std::u16string phrase;
        std::u16string initials;
        long weight = 0;
    };

    explicit PhraseTable(std::vector<Entry> entries);

    // The initials of the longest phrase at the start of [at, end), or nullptr.
    // A phrase's length is that of its initials.
    const std::u16string* longestAt(const char16_t* at, const char16_t* end) const;

private:
    // Packs the first two characters into one key: 0x4E00 and 0x4E8C give 0x4E004E8C. At least two
    // characters must be readable at the pointer.
    static std::uint32_t pairOf(const char16_t* at) { return std::uint32_t(at[0]) << 16 | at[1]; }
    // The product wraps at 32 bits and its top bits choose the slot; a shift of 28 gives 0 to 15.
    // The initial shift of 32 must not be used, as shifting by the full width is undefined, so
    // longestAt checks for an empty table first.
    std::uint32_t slotOf(std::uint32_t pair) const { return (pair * 0x9E3779B1u) >> m_shift; }

    // One slot per distinct pair, pointing to the run of count phrases that starts at index first
    // in m_phrases.
    struct Slot
    {
        std::uint32_t pair = 0; // 0: empty; no pair of table characters is 0
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    struct Phrase
    {
        std::u16string characters;
        std::u16string initials;
    };
    std::vector<Slot> m_slots;
    std::vector<Phrase> m_phrases;
    std::uint32_t m_mask = 0;
    int m_shift = 32;
};

// Every entry needs a phrase of at least two characters, because pairOf reads two. Sorting brings
// phrases with the same pair together, so each pair can be described by a single range.
PhraseTable::PhraseTable(std::vector<Entry> entries)
{
    const auto pairOfEntry = [](const Entry& e) { return pairOf(e.phrase.data()); };
    // The same phrase may come with several readings: the most frequent one,
    // else the first, is kept.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (pairOfEntry(a) != pairOfEntry(b))
            return pairOfEntry(a) < pairOfEntry(b);
        if (a.phrase.size() != b.phrase.size())
            return a.phrase.size() > b.phrase.size();
        if (a.phrase != b.phrase)
            return a.phrase < b.phrase;
        // The heaviest reading comes first, and longestAt stops at the first fit, so that reading
        // is the one used. The stable sort keeps the file's order for equal weights.
        return a.weight > b.weight;
    });
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && entries[i].phrase == entries[i - 1].phrase)
            continue;
        if (m_phrases.empty() || pairOf(m_phrases.back().characters.data()) != pairOfEntry(entries[i]))
            ++pairs;
        m_phrases.push_back({ std::move(entries[i].phrase), std::move(entries[i].initials) });
    }
    if (pairs == 0)
        return;

    int bits = 4;
    // Makes the table at least twice as large as the number of pairs, so free slots always remain
    // and a search for an unknown pair ends. With 20 pairs, 16 and 32 are below 40, so 64 slots
    // are used: 6 bits, shift 26, mask 63.
    while ((std::size_t(1) << bits) < pairs * 2)
        ++bits;
    m_shift = 32 - bits;
    m_mask = (std::uint32_t(1) << bits) - 1;
    m_slots.resize(std::size_t(1) << bits);
    for (std::uint32_t i = 0; i < m_phrases.size();) {
        const std::uint32_t pair = pairOf(m_phrases[i].characters.data());
        std::uint32_t end = i + 1;
        while (end < m_phrases.size() && pairOf(m_phrases[end].characters.data()) == pair)
            ++end;
        std::uint32_t slot = slotOf(pair);
        // Linear probing: a taken slot passes the pair on to the next one, wrapping at the end.
        // longestAt must step in the same way to find it.
        while (m_slots[slot].pair != 0)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = { pair, i, end - i };
        i = end;
    }
}

const std::u16string* PhraseTable::longestAt(const char16_t* at, const char16_t* end) const
{
    if (m_slots.empty() || end - at < 2)
        return nullptr;
    const std::uint32_t pair = pairOf(at);
    for (std::uint32_t slot = slotOf(pair);; slot = (slot + 1) & m_mask) {
        const Slot& s = m_slots[slot];
        if (s.pair == 0)
            return nullptr;
        if (s.pair != pair)
            continue;
        for (std::uint32_t i = s.first; i < s.first + s.count; ++i) {
            const std::u16string& characters = m_phrases[i].characters;
            // The length check keeps the comparison inside the run. The first two characters
            // already match through the pair, so comparing starts at the third.
            if (std::size_t(end - at) >= characters.size()
                && std::equal(characters.begin() + 2, characters.end(), at + 2))
                return &m_phrases[i].initials;
        }
        // A pair has only one slot, so probing further could find nothing more.
        return nullptr;
    }
}

struct PinyinTables
{
    CharacterTable characters;
    PhraseTable phrases;
};

// Looks in [from, to) and skips everything that is not an ASCII letter; capitals are lowered. Zero
// means no letter was found.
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

CharacterTable buildCharacterTable()
{
    CharacterTable table;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> transliterator(
        icu::Transliterator::createInstance(icu::UnicodeString(u"Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !transliterator) {
        logWarning(QStringLiteral("[pinyin] 无法创建拼音转换器: ") + QString::fromLatin1(u_errorName(status)));
        // The table is still usable: its zeros make initial() return each Han character unchanged.
        return table;
    }

    // One pass over all characters, one per line, instead of one call each:
    // the per-call cost of the transliterator dominates for single characters.
    icu::UnicodeString text;
    // Reserves room for a character and a line break each, plus the zero's line; releasing with
    // length 0 keeps the text empty for the appends that follow.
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
            table.han[index] = letter;
        else if (index == hanCount && letter != 0)
            table.zero = letter;
        ++index;
        lineStart = i + 1;
    }
    if (index != hanCount + 1)
        logWarning(QStringLiteral("[pinyin] 拼音表条目数不符: ") + QString::number(index));
    return table;
}

// One line of the dictionary as a phrase entry; false for a single character,
// a phrase with characters outside the table, or syllables that do not match
// the characters one for one.
bool readPhraseLine(QStringView line, PhraseTable::Entry& entry)
{
    const qsizetype tab = line.indexOf(u'\t');
    // Covers both a line without a tab, where the index is -1, and a phrase shorter than the two
    // characters PhraseTable needs.
    if (tab < 2)
        return false;
    const QStringView phrase = line.first(tab);
    QStringView rest = line.sliced(tab + 1);
    const qsizetype weightTab = rest.indexOf(u'\t');
    const QStringView syllables = weightTab < 0 ? rest : rest.first(weightTab);
    // The caller reuses one entry for all lines, so the old contents must go first. After a false
    // return the entry may be half filled.
    entry.phrase.clear();
    entry.initials.clear();
    for (const QChar c : phrase) {
        if (!hasPinyinInitial(c.unicode()))
            return false;
        entry.phrase.push_back(c.unicode());
    }
    for (const QStringView syllable : syllables.tokenize(u' ', Qt::SkipEmptyParts)) {
        const char16_t letter = syllable.front().unicode();
        if (letter < u'a' || letter > u'z')
            return false;
        entry.initials.push_back(letter);
    }
    // "中国<TAB>zhong guo<TAB>100" passes with the initials "zg" and weight 100. Equal lengths
    // matter because the lookup advances by the length of the initials.
    if (entry.initials.size() != entry.phrase.size())
        return false;
    // A missing weight or one that is not a number counts as 0.
    entry.weight = weightTab < 0 ? 0 : rest.sliced(weightTab + 1).toLong();
    return true;
}

std::vector<PhraseTable::Entry> readPhraseDictionary(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logWarning(QStringLiteral("[pinyin] 无法读取拼音词典, 只按单字取首字母: ") + path);
        // No entries give a phrase table without slots, so each character is then looked up on its
        // own.
        return {};
    }
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype headerEnd = text.indexOf(u"\n...\n");
    if (headerEnd < 0) {
        logWarning(QStringLiteral("[pinyin] 拼音词典格式不符: ") + path);
        return {};
    }
    std::vector<PhraseTable::Entry> entries;
    PhraseTable::Entry entry;
    // The 5 is the length of the header end mark including both of its line breaks.
    for (const QStringView line : QStringView(text).sliced(headerEnd + 5).tokenize(u'\n')) {
        if (readPhraseLine(line, entry))
            entries.push_back(entry);
    }
    return entries;
}

const PinyinTables& tables()
{
    // Thread-safe, one-time construction.
    static const std::unique_ptr<PinyinTables> instance = std::make_unique<PinyinTables>(
        buildCharacterTable(), PhraseTable(readPhraseDictionary(QString::fromLatin1(phraseDictionary))));
    return *instance;
}

} // namespace

char16_t pinyinInitial(char16_t character)
{
    // The check keeps the table index in range and spares other characters from triggering the
    // table construction.
    return hasPinyinInitial(character) ? tables().characters.initial(character) : character;
}

// The run may hold only characters that have an initial. Exactly run.size() units are written, so
// out needs that much room; the position after the last one is returned. Matching is greedy from
// left to right and never goes back to try a shorter phrase.
char16_t* writePinyinInitials(QStringView run, char16_t* out)
{
    const PinyinTables& t = tables();
    const char16_t* at = run.utf16();
    const char16_t* const end = at + run.size();
    while (at < end) {
        if (const std::u16string* initials = t.phrases.longestAt(at, end)) {
            out = std::copy(initials->begin(), initials->end(), out);
            at += initials->size();
        } else {
            *out++ = t.characters.initial(*at++);
        }
    }
    return out;
}

QString pinyinInitials(QStringView text)
{
    // May stay uninitialised because each input unit writes exactly one output unit, filling the
    // whole string.
    QString result(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    for (qsizetype i = 0; i < text.size();) {
        if (!hasPinyinInitial(text[i].unicode())) {
            *out++ = text[i++].unicode();
            continue;
        }
        qsizetype end = i + 1;
        // Collects the whole run before converting, since a phrase can only be found when its
        // characters are passed together.
        while (end < text.size() && hasPinyinInitial(text[end].unicode()))
            ++end;
        out = writePinyinInitials(text.sliced(i, end - i), out);
        i = end;
    }
    return result;
}

// Builds the tables ahead of time, so that the first real lookup does not have to wait for the
// transliteration and the dictionary.
void preparePinyinTable()
{
    (void)tables();
}
