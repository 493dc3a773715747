#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <tuple>

// A table's row described once: each column's name, the member it holds and
// how its value is stored. The column list, the writers and the reader of a
// table are all made from this one description, so an insert, an upsert and a
// read cannot disagree about the columns or their order. The description is a
// tuple known at compile time: a writer made from it is the same straight
// sequence of calls a hand-written one would be, which a sync of 100,000 rows
// must not pay for.
//
// A codec is a type with
//   template<class Row> static void write(Row&, const Entity&, const Value&)
//   static void read(const Reader&, QStringView column, Entity&, Value&)
// A codec that reads nothing (a key the reader computes again) leaves `read` empty.

// Columns whose stored value stays when the new row brings none (an upsert's
// COALESCE); the rest take the new value.
enum class WhenNull { overwrite, keepStored };

template<class Codec, class Owner, class Value> struct RowColumn
{
    QStringView name;
    Value Owner::*member;
    WhenNull whenNull = WhenNull::overwrite;

    template<class Row, class Entity> void write(Row& row, const Entity& entity) const
    {
        Codec::write(row, entity, entity.*member);
    }
    template<class Reader, class Entity> void read(const Reader& reader, Entity& entity) const
    {
        Codec::read(reader, name, entity, entity.*member);
    }
};

// A column of `Codec` holding `member`; the member may belong to a base class of the entity.
template<class Codec, class Owner, class Value>
constexpr RowColumn<Codec, Owner, Value> rowColumn(
    QStringView name, Value Owner::*member, WhenNull whenNull = WhenNull::overwrite)
{
    return { name, member, whenNull };
}

// The columns of a description, by name, in its order.
template<class Columns> QStringList rowColumnNames(const Columns& columns)
{
    QStringList names;
    names.reserve(qsizetype(std::tuple_size_v<Columns>));
    std::apply([&names](const auto&... column) { (names.append(column.name.toString()), ...); }, columns);
    return names;
}

// The columns whose stored value an upsert keeps when the new one is null.
template<class Columns> QStringList rowColumnsKeptWhenNull(const Columns& columns)
{
    QStringList names;
    std::apply(
        [&names](const auto&... column) {
            ((column.whenNull == WhenNull::keepStored ? names.append(column.name.toString()) : void()), ...);
        },
        columns);
    return names;
}

// Every value of `entity`, in column order, into `row`.
template<class Columns, class Row, class Entity>
void writeRowColumns(const Columns& columns, Row& row, const Entity& entity)
{
    std::apply([&](const auto&... column) { (column.write(row, entity), ...); }, columns);
}

// Every column `reader` holds into `entity`, in column order.
template<class Columns, class Reader, class Entity>
void readRowColumns(const Columns& columns, const Reader& reader, Entity& entity)
{
    std::apply([&](const auto&... column) { (column.read(reader, entity), ...); }, columns);
}
