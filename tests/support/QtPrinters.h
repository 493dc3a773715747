#pragma once

#include <QString>

#include <ostream>

// Readable failure messages: Qt texts as their UTF-8. Found by argument-dependent
// lookup, so it lives beside QString in the global namespace.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
