#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// One JSON text read into a flat list of values that point into its bytes, for
// the answer pages read in bulk: QJsonDocument copies every string and builds a
// container per object, which costs more than reading the songs themselves.
//
// Only the strict, usual forms are accepted: well-formed UTF-8, the standard
// escapes with paired surrogates, strict numbers, keys without escapes, modest
// nesting, an object or an array at the top, no text that starts with a
// byte-order mark. Anything else (including forms QJsonDocument tolerates, such
// as a byte-order mark before the document or a lone surrogate) makes
// parse() fail, and the caller reads the text with QJsonDocument instead; the
// values read here are exactly the ones QJsonDocument would give. A tape and
// its values are used by one thread at a time: reading fills its text pool.
class JsonTape
{
public:
    enum class Kind : quint8 { absent, null, boolean, number, string, array, object };

    class Value;
    class Object;
    class Array;

    // Fails (false) for a text that is not JSON or uses a form left to QJsonDocument.
    bool parse(const QByteArray& text);
    Value root() const;
    // Whether an object key (UTF-8 bytes without escapes) is the given text.
    static bool keyEquals(QByteArrayView name, QStringView key);

private:
    struct Node
    {
        Kind kind = Kind::absent;
        bool flag = false; // the boolean's value, or: the string has escapes
        quint32 size = 0; // bytes of a string, members of an object, elements of an array
        union {
            double number;
            quint32 offset; // string: where its bytes start
            quint32 end; // container: the index after its last node
        };
    };
    struct PoolSlot
    {
        quint32 offset = 0;
        quint32 size = 0;
        bool filled = false;
        QString text;
        QStringList list;
    };
    static constexpr quint32 none = UINT32_MAX;
    static constexpr size_t poolSize = 256;

    class Parser;
    const char* bytes(const Node& node) const { return m_text.constData() + node.offset; }
    quint32 next(quint32 index) const
    {
        const Node& node = m_nodes[index];
        return node.kind == Kind::object || node.kind == Kind::array ? node.end : index + 1;
    }
    QString decode(const Node& node) const;
    PoolSlot& pooled(quint32 index) const;

    QByteArray m_text;
    std::vector<Node> m_nodes;
    // Texts that repeat within one page (album, artist, container) are made once.
    mutable std::array<PoolSlot, poolSize> m_pool;
};

class JsonTape::Value
{
public:
    Value() = default;
    Value(const JsonTape* tape, quint32 index)
        : m_tape(tape)
        , m_index(index)
    {
    }

    Kind kind() const { return m_index == none ? Kind::absent : node().kind; }
    bool isAbsent() const { return kind() == Kind::absent; }
    bool isNull() const { return kind() == Kind::null; }
    bool isBool() const { return kind() == Kind::boolean; }
    bool isDouble() const { return kind() == Kind::number; }
    bool isString() const { return kind() == Kind::string; }
    bool isArray() const { return kind() == Kind::array; }
    bool isObject() const { return kind() == Kind::object; }

    bool toBool() const { return isBool() && node().flag; }
    double toDouble() const { return isDouble() ? node().number : 0.0; }
    // A new text each time; empty for a value that is not a text.
    QString toString() const;
    // The same text shared by every equal value of the page.
    QString sharedString() const;
    // A one-element list of sharedString(), itself shared.
    QStringList sharedList() const;
    // Whether the value is a text equal to the given one.
    bool equals(QStringView text) const;
    // The text's bytes when it is plain ASCII without escapes, for fast scans.
    std::optional<QByteArrayView> asciiBytes() const;
    // Empty for a value that is not an object or a list.
    Object toObject() const;
    Array toArray() const;

private:
    friend class JsonTape::Object;
    friend class JsonTape::Array;
    const Node& node() const { return m_tape->m_nodes[m_index]; }

    const JsonTape* m_tape = nullptr;
    quint32 m_index = none;
};

class JsonTape::Object
{
public:
    Object() = default;
    Object(const JsonTape* tape, quint32 index)
        : m_tape(tape)
        , m_index(index)
    {
    }

    // The value of the key; of repeated keys the last, as QJsonObject keeps it.
    Value value(QStringView key) const;
    // The values of two different keys in one pass.
    std::pair<Value, Value> values(QStringView first, QStringView second) const;
    // Calls visit(keyBytes, value) for every member in text order.
    template<typename Visit> void forEach(Visit visit) const
    {
        if (!m_tape)
            return;
        const quint32 end = m_tape->m_nodes[m_index].end;
        for (quint32 key = m_index + 1; key < end;) {
            const Node& name = m_tape->m_nodes[key];
            visit(QByteArrayView(m_tape->bytes(name), name.size), Value(m_tape, key + 1));
            key = m_tape->next(key + 1);
        }
    }

private:
    const JsonTape* m_tape = nullptr;
    quint32 m_index = 0;
};

class JsonTape::Array
{
public:
    Array() = default;
    Array(const JsonTape* tape, quint32 index)
        : m_tape(tape)
        , m_index(index)
    {
    }

    class iterator
    {
    public:
        iterator(const JsonTape* tape, quint32 index)
            : m_tape(tape)
            , m_index(index)
        {
        }
        Value operator*() const { return Value(m_tape, m_index); }
        iterator& operator++()
        {
            m_index = m_tape->next(m_index);
            return *this;
        }
        bool operator!=(const iterator& other) const { return m_index != other.m_index; }

    private:
        const JsonTape* m_tape;
        quint32 m_index;
    };

    qsizetype size() const { return m_tape ? m_tape->m_nodes[m_index].size : 0; }
    bool isEmpty() const { return size() == 0; }
    Value first() const { return isEmpty() ? Value() : Value(m_tape, m_index + 1); }
    iterator begin() const { return m_tape ? iterator(m_tape, m_index + 1) : iterator(nullptr, 0); }
    iterator end() const { return m_tape ? iterator(m_tape, m_tape->m_nodes[m_index].end) : iterator(nullptr, 0); }

private:
    const JsonTape* m_tape = nullptr;
    quint32 m_index = 0;
};
