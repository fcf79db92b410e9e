#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// A bounds-checked look at a shared library before it is loaded: its ELF
// header, its program headers and the functions its dynamic symbol table
// defines. Nothing here maps or runs the library.
namespace zolt
{

struct TElfSymbols {
    QByteArrayList functions; // defined, exported functions, in table order
    bool Exports(const char *name) const;
};

// True when bytes hold a shared object (ET_DYN) for this program's machine,
// class and byte order whose loadable segments and dynamic section lie within
// the bytes and whose dynamic symbol table is well formed; fills symbols.
// Otherwise false with a reason for the log.
bool ReadElfSymbols(const QByteArray &bytes, TElfSymbols &symbols, QString *reason = nullptr);

} // namespace zolt
