/*
 * Parses a JSON text into a flat list of nodes and reads values from it on demand. Parser walks
 * the text once and appends nodes in text order; strings are checked but stay in the text as an
 * offset and a size, and are decoded only when a Value asks for them. Value, Object and Array are
 * light handles made of the tape and a node index, so they depend on the tape's current text.
 * Repeated strings can be taken from a small pool that each parse empties. Some valid texts are
 * refused too, and are meant for QJsonDocument.
 */
#include "model/JsonTape.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Deeper texts go to QJsonDocument, which has its own limit.
constexpr int maxDepth = 64;

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Folds the digits from left to right: "00e9" runs through 0, 0, 14 and 14 * 16 + 9 = 233. On
// failure out is left untouched.
bool readHex4(const char* p, const char* end, char16_t& out)
{
    if (end - p < 4)
        return false;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0)
            return false;
        value = value * 16 + digit;
    }
    out = char16_t(value);
    return true;
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at p, 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF are not).
int utf8Length(const unsigned char* p, const unsigned char* end)
{
    const unsigned char c = p[0];
    const qsizetype left = end - p;
    // Lead bytes start at C2, because C0 and C1 could only begin overlong forms. ASCII also ends
    // in 0, so callers pass only bytes from 0x80 up.
    if (c >= 0xC2 && c <= 0xDF)
        return left >= 2 && isContinuation(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !isContinuation(p[1]) || !isContinuation(p[2]))
            return 0;
        // After E0 a second byte below A0 would be overlong; after ED one above 9F would encode a
        // surrogate.
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F))
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3]))
            return 0;
        // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
        // U+10FFFF.
        if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] > 0x8F))
            return 0;
        return 4;
    }
    return 0;
}

// The bytes of a word that end a plain run of text: a quote, a backslash, a
// control character or a byte that is not ASCII, each marked by its high bit.
// The lowest mark is exact (the borrows of the test only run upwards), which
// is all the scan needs.
quint64 specialBytes(const char* p)
{
    quint64 w;
    // Copying the bytes allows a load from any address, aligned or not.
    std::memcpy(&w, p, 8);
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highs = 0x8080808080808080ULL;
    const auto hasZero = [](quint64 v) { return (v - ones) & ~v & highs; };
    return hasZero(w ^ (ones * '"')) | hasZero(w ^ (ones * '\\')) | ((w - ones * 0x20) & ~w & highs) | (w & highs);
}

// plain must stay 0: byteClass starts zeroed and sets only the other classes.
enum ByteClass : quint8 { plain, quote, backslash, control, nonAscii };

constexpr std::array<quint8, 256> byteClass = [] {
    std::array<quint8, 256> classes {};
    for (size_t c = 0; c < 0x20; ++c)
        classes[c] = control;
    for (size_t c = 0x80; c < 0x100; ++c)
        classes[c] = nonAscii;
    classes['"'] = quote;
    classes['\\'] = backslash;
    return classes;
}();

} // namespace

// Recursive descent over the text, with m_p at the next unread byte. A container's node comes
// before its content, and a key's node right before its value. For {"a":[1,2]} the nodes are
// object, "a", array, 1, 2; the object has size 1 and the array size 2, and both have end 5. A
// method that returns false may leave nodes behind, which parse then clears.
class JsonTape::Parser
{
public:
    Parser(const QByteArray& text, std::vector<Node>& nodes)
        : m_begin(text.constData())
        , m_p(text.constData())
        , m_end(text.constData() + text.size())
        , m_nodes(nodes)
    {
    }

    bool document()
    {
        skipSpace();
        // Only an object or an array may be the top value, so a bare number or string is refused.
        if (m_p == m_end || (*m_p != '{' && *m_p != '['))
            return false;
        if (!value(0))
            return false;
        skipSpace();
        // Anything but white space after the top value makes the whole text fail.
        return m_p == m_end;
    }

private:
    void skipSpace()
    {
        while (m_p != m_end && isSpace(*m_p))
            ++m_p;
    }

    bool value(int depth)
    {
        if (m_p == m_end)
            return false;
        switch (*m_p) {
        case '{':
            return object(depth + 1);
        case '[':
            return array(depth + 1);
        case '"':
            return string(false);
        case 't':
            return literal("true", Kind::boolean, true);
        case 'f':
            return literal("false", Kind::boolean, false);
        case 'n':
            return literal("null", Kind::null, false);
        default:
            return number();
        }
    }

    bool literal(const char* word, Kind kind, bool flag)
    {
        const size_t length = std::strlen(word);
        if (size_t(m_end - m_p) < length || std::memcmp(m_p, word, length) != 0)
            return false;
        // The byte after the word is not checked here: in "truex" the caller meets the x where it
        // expects a comma or a closing bracket and fails.
        m_p += length;
        Node& node = m_nodes.emplace_back();
        node.kind = kind;
        node.flag = flag;
        node.number = 0;
        return true;
    }

    bool number()
    {
        const char* p = m_p;
        const char* const end = m_end;
        const char* const start = p;
        bool negative = false;
        if (p != end && *p == '-') {
            negative = true;
            ++p;
        }
        if (p == end || *p < '0' || *p > '9')
            return false;
        quint64 whole = 0;
        int digits = 0;
        // A leading 0 ends the whole part. For "012" the number stops after the 0, and the caller
        // then fails on the 1.
        if (*p == '0') {
            ++p;
            digits = 1;
        } else {
            while (p != end && *p >= '0' && *p <= '9') {
                // Nineteen digits still fit in 64 unsigned bits, so the sum cannot overflow. Later
                // digits are only counted, which sends the number to the double path below.
                if (digits < 19)
                    whole = whole * 10 + quint64(*p - '0');
                ++digits;
                ++p;
            }
        }
        bool integral = true;
        if (p != end && *p == '.') {
            integral = false;
            ++p;
            const char* fraction = p;
            while (p != end && *p >= '0' && *p <= '9')
                ++p;
            if (p == fraction)
                return false;
        }
        if (p != end && (*p == 'e' || *p == 'E')) {
            integral = false;
            ++p;
            if (p != end && (*p == '+' || *p == '-'))
                ++p;
            const char* exponent = p;
            while (p != end && *p >= '0' && *p <= '9')
                ++p;
            if (p == exponent)
                return false;
        }
        m_p = p;
        Node& node = m_nodes.emplace_back();
        node.kind = Kind::number;
        // Eighteen digits stay below 10^18 and fit a qint64 with either sign. "-0" also comes
        // through here and gives plain 0.
        if (integral && digits <= 18) {
            // Exact in an integer, rounded once to a double as QJsonValue does.
            const qint64 signedWhole = negative ? -qint64(whole) : qint64(whole);
            node.number = double(signedWhole);
            return true;
        }
        double parsed = 0;
        const std::from_chars_result result = std::from_chars(start, p, parsed);
        // A number out of a double's range, such as 1e999, fails the whole text instead of
        // becoming infinity.
        if (result.ec != std::errc() || result.ptr != p || !std::isfinite(parsed))
            return false;
        // QJsonValue keeps an integral double as an integer, which has no -0.
        node.number = parsed == 0 ? 0.0 : parsed;
        return true;
    }

    // A string value, or an object key (keys with escapes are left to
    // QJsonDocument). The scan runs on a local pointer, kept in a register.
    bool string(bool isKey)
    {
        const char* p = m_p + 1; // past the opening quote
        const char* const end = m_end;
        const char* const start = p;
        // QString::fromUtf8 drops a byte-order mark at the start of a text, and
        // QJsonDocument with it, but not an escaped one: left to QJsonDocument.
        if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            return false;
        bool escaped = false;
        for (;;) {
            // In a little-endian word the first text byte is the lowest, so the lowest mark gives
            // the first special byte. For abc"defg the mark is bit 31, and 31 / 8 moves p on by 3
            // to the quote. The loop after this block handles the last bytes of the text, or all
            // of them on big-endian machines.
            if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
                quint64 special = 0;
                while (end - p >= 8 && (special = specialBytes(p)) == 0)
                    p += 8;
                if (special != 0)
                    p += std::countr_zero(special) / 8;
            }
            while (p != end && byteClass[static_cast<unsigned char>(*p)] == plain)
                ++p;
            if (p == end)
                return false;
            const quint8 kind = byteClass[static_cast<unsigned char>(*p)];
            if (kind == quote)
                break;
            if (kind == backslash) {
                escaped = true;
                if (!escape(p, end))
                    return false;
                continue;
            }
            if (kind == control)
                return false;
            // Non-ASCII text usually comes in runs: read the whole run here.
            do {
                const int length = utf8Length(
                    reinterpret_cast<const unsigned char*>(p), reinterpret_cast<const unsigned char*>(end));
                if (length == 0)
                    return false;
                p += length;
            } while (p != end && static_cast<unsigned char>(*p) >= 0x80);
        }
        // keyEquals compares the raw bytes of a key, so one with an escape in it would not match
        // its decoded form.
        if (isKey && escaped)
            return false;
        m_p = p + 1; // past the closing quote
        Node& node = m_nodes.emplace_back();
        node.kind = Kind::string;
        // Tells decode whether it must resolve escapes. The size counts raw bytes, so an escape
        // such as \n counts as 2.
        node.flag = escaped;
        node.size = quint32(p - start);
        node.offset = quint32(start - m_begin);
        return true;
    }

    // One escape at p (the backslash); p moves past it.
    static bool escape(const char*& p, const char* end)
    {
        ++p;
        if (p == end)
            return false;
        switch (*p) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            ++p;
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        char16_t unit = 0;
        if (!readHex4(p + 1, end, unit))
            return false;
        // Skips the u and its four digits.
        p += 5;
        if (QChar::isLowSurrogate(unit))
            return false;
        if (!QChar::isHighSurrogate(unit))
            return true;
        char16_t low = 0;
        if (end - p < 6 || p[0] != '\\' || p[1] != 'u' || !readHex4(p + 2, end, low) || !QChar::isLowSurrogate(low))
            return false;
        p += 6;
        return true;
    }

    bool object(int depth)
    {
        // The top container has depth 1, so 64 nested levels pass and the 65th is refused.
        if (depth > maxDepth)
            return false;
        // Kept as an index because the children appended below can make the vector reallocate,
        // which would invalidate a reference to this node.
        const size_t index = m_nodes.size();
        m_nodes.emplace_back().kind = Kind::object;
        ++m_p;
        skipSpace();
        quint32 count = 0;
        if (m_p != m_end && *m_p == '}') {
            ++m_p;
        } else {
            for (;;) {
                // Also reached after a comma, so a trailing comma before the closing brace is
                // refused.
                if (m_p == m_end || *m_p != '"')
                    return false;
                if (!string(true))
                    return false;
                skipSpace();
                if (m_p == m_end || *m_p != ':')
                    return false;
                ++m_p;
                skipSpace();
                if (!value(depth))
                    return false;
                ++count;
                skipSpace();
                if (m_p == m_end)
                    return false;
                if (*m_p == ',') {
                    ++m_p;
                    skipSpace();
                    continue;
                }
                if (*m_p != '}')
                    return false;
                ++m_p;
                break;
            }
        }
        // Known only once the members are read: size counts key and value pairs, end is the index
        // just past the last node inside.
        m_nodes[index].size = count;
        m_nodes[index].end = quint32(m_nodes.size());
        return true;
    }

    bool array(int depth)
    {
        if (depth > maxDepth)
            return false;
        const size_t index = m_nodes.size();
        m_nodes.emplace_back().kind = Kind::array;
        ++m_p;
        skipSpace();
        quint32 count = 0;
        if (m_p != m_end && *m_p == ']') {
            ++m_p;
        } else {
            for (;;) {
                // After a trailing comma this meets the closing bracket, which number refuses.
                if (!value(depth))
                    return false;
                ++count;
                skipSpace();
                if (m_p == m_end)
                    return false;
                if (*m_p == ',') {
                    ++m_p;
                    skipSpace();
                    continue;
                }
                if (*m_p != ']')
                    return false;
                ++m_p;
                break;
            }
        }
        m_nodes[index].size = count;
        m_nodes[index].end = quint32(m_nodes.size());
        return true;
    }

    // String offsets are counted from here.
    const char* m_begin;
    const char* m_p;
    const char* m_end;
    std::vector<Node>& m_nodes;
};

bool JsonTape::parse(const QByteArray& text)
{
    // The pool is emptied along with the nodes, before any return, because its slots hold offsets
    // into the previous text.
    m_nodes.clear();
    for (PoolSlot& slot : m_pool)
        slot = PoolSlot();
    // Offsets and indexes are 32 bits wide.
    if (text.size() >= qsizetype(none / 2))
        return false;
    // The tape keeps the text itself, and the parser runs on this member, because strings are read
    // from it long after parse returns.
    m_text = text;
    // A guess of one node per 6 bytes: 6000 bytes reserve 1016 nodes. A denser text only makes the
    // vector grow.
    m_nodes.reserve(size_t(text.size() / 6 + 16));
    Parser parser(m_text, m_nodes);
    if (!parser.document()) {
        // Drops the half-built list, so root gives an empty Value after a failure.
        m_nodes.clear();
        return false;
    }
    return true;
}

// Node 0 is the top container, as its node is added before its content.
JsonTape::Value JsonTape::root() const
{
    return m_nodes.empty() ? Value() : Value(this, 0);
}

QString JsonTape::decode(const Node& node) const
{
    const char* p = bytes(node);
    // Without escapes the raw bytes are already the UTF-8 text.
    if (!node.flag)
        return QString::fromUtf8(p, node.size);
    // The parser checked every escape and every UTF-8 sequence, so each one is
    // complete here; the text never grows in UTF-16.
    QString result(node.size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    char16_t* const first = out;
    const char* end = p + node.size;
    while (p != end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\\') {
            const char kind = p[1];
            p += 2;
            switch (kind) {
            case 'b':
                *out++ = u'\b';
                break;
            case 'f':
                *out++ = u'\f';
                break;
            case 'n':
                *out++ = u'\n';
                break;
            case 'r':
                *out++ = u'\r';
                break;
            case 't':
                *out++ = u'\t';
                break;
            case 'u':
                // A surrogate pair needs no joining: its two escapes are written as two units in
                // two rounds of the loop.
                readHex4(p, end, *out++);
                p += 4;
                break;
            // A quote, a backslash and a slash stand for themselves.
            default:
                *out++ = char16_t(kind);
                break;
            }
        } else if (c < 0x80) {
            *out++ = c;
            ++p;
        } else if (c < 0xE0) {
            *out++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c < 0xF0) {
            *out++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            // Four bytes become two units: F0 9F 98 80 gives U+1F600, written as D83D DE00.
            const char32_t code
                = char32_t(((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F));
            *out++ = QChar::highSurrogate(code);
            *out++ = QChar::lowSurrogate(code);
            p += 4;
        }
    }
    result.resize(out - first);
    return result;
}

// Finds the pool slot for a string, decoding it only if the slot holds other bytes. Each hash has
// a single slot, so a colliding string replaces the earlier one; callers therefore copy what they
// need at once. Although const, it writes to the pool, so threads must not use it on one tape at
// the same time.
JsonTape::PoolSlot& JsonTape::pooled(quint32 index) const
{
    const Node& node = m_nodes[index];
    const char* p = bytes(node);
    quint32 hash = 2166136261u ^ node.size;
    for (quint32 i = 0; i < node.size; ++i)
        hash = (hash ^ static_cast<unsigned char>(p[i])) * 16777619u;
    PoolSlot& slot = m_pool[(hash ^ (hash >> 16)) % poolSize];
    // The hash only picks the slot; sizes and raw bytes decide. Equal raw bytes contain the same
    // escapes and so decode to the same text.
    if (!slot.filled || slot.size != node.size || std::memcmp(m_text.constData() + slot.offset, p, node.size) != 0) {
        slot.offset = node.offset;
        slot.size = node.size;
        slot.filled = true;
        slot.text = decode(node);
        // The list belongs to the replaced text and is rebuilt by sharedList when needed.
        slot.list.clear();
    }
    return slot;
}

QString JsonTape::Value::toString() const
{
    return isString() ? m_tape->decode(node()) : QString();
}

// Repeated texts share the data of one QString while their slot lasts, whereas toString decodes
// anew on each call.
QString JsonTape::Value::sharedString() const
{
    return isString() ? m_tape->pooled(m_index).text : QString();
}

QStringList JsonTape::Value::sharedList() const
{
    if (!isString())
        return {};
    PoolSlot& slot = m_tape->pooled(m_index);
    // A built list has one element, even for an empty text, so an empty list means it has not been
    // built yet.
    if (slot.list.isEmpty())
        slot.list = QStringList { slot.text };
    return slot.list;
}

bool JsonTape::Value::equals(QStringView text) const
{
    if (!isString())
        return false;
    // Plain ASCII is compared in place, one byte per UTF-16 unit; other strings are decoded first.
    const std::optional<QByteArrayView> ascii = asciiBytes();
    if (!ascii)
        return toString() == text;
    if (ascii->size() != text.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (char16_t((*ascii)[i]) != text[i].unicode())
            return false;
    }
    return true;
}

// The view points into the tape's own text and is valid only as long as the tape keeps that text.
// Strings with escapes are left out because their bytes differ from their text.
std::optional<QByteArrayView> JsonTape::Value::asciiBytes() const
{
    if (!isString() || node().flag)
        return std::nullopt;
    const QByteArrayView view(m_tape->bytes(node()), node().size);
    for (const char c : view) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
    }
    return view;
}

// A value of another kind gives a default Object rather than an error, so lookups can be chained.
JsonTape::Object JsonTape::Value::toObject() const
{
    return isObject() ? Object(m_tape, m_index) : Object();
}

JsonTape::Array JsonTape::Value::toArray() const
{
    return isArray() ? Array(m_tape, m_index) : Array();
}

JsonTape::Value JsonTape::Object::value(QStringView key) const
{
    // The walk does not stop at a match, so a later duplicate overwrites an earlier one. An absent
    // key leaves the default Value.
    Value found;
    forEach([&](QByteArrayView name, Value value) {
        if (keyEquals(name, key))
            found = value;
    });
    return found;
}

// Looks up two keys in a single walk, with duplicates treated as in value. If both names are the
// same, only the first result is filled.
std::pair<JsonTape::Value, JsonTape::Value> JsonTape::Object::values(QStringView first, QStringView second) const
{
    std::pair<Value, Value> found;
    forEach([&](QByteArrayView name, Value value) {
        if (keyEquals(name, first))
            found.first = value;
        else if (keyEquals(name, second))
            found.second = value;
    });
    return found;
}

bool JsonTape::keyEquals(QByteArrayView name, QStringView key)
{
    // UTF-8 takes as many bytes as UTF-16 takes units only for ASCII text, so
    // equal sizes mean a plain comparison; for other sizes the key must hold
    // non-ASCII characters to match at all.
    if (name.size() == key.size()) {
        for (qsizetype i = 0; i < key.size(); ++i) {
            const char16_t unit = key[i].unicode();
            if (unit >= 0x80 || static_cast<unsigned char>(name[i]) != unit)
                return false;
        }
        return true;
    }
    // Reached only when the sizes differ. A name of 4 bytes against the key "id" fails without
    // decoding, while a key "é" has 1 unit for 2 bytes and needs the real comparison.
    for (const QChar c : key) {
        if (c.unicode() >= 0x80)
            return QString::fromUtf8(name) == key;
    }
    return false;
}
