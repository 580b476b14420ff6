#pragma once

#include <QByteArrayView>
#include <QString>

class QFileDevice;

// The main module's own structure, checked before the dynamic loader maps it. The loader maps
// a file's segments where their headers say, so a file cut short faults (SIGBUS) at the first
// touch past its end and the process dies without a word. Only the headers are read: the file
// header and the program header table, in two bounded reads.
//
// A module is refused when it is empty, is not an ELF shared library for this machine, has
// malformed or too many program headers, or is shorter than any range its headers name (its
// program header table, each segment's bytes in the file, its section header table). Where the
// system's modules are not ELF files, nothing is checked.
namespace module_check {

// More program headers than this is no module of ours (a module has about ten).
constexpr int MAX_PROGRAM_HEADERS = 128;

// Why the module cannot be handed to the dynamic loader, in a few words ("it is cut short:
// ..."); empty when it can.
QString image_damage(QByteArrayView image); // the whole file, in memory
QString file_damage(QFileDevice& file);     // an open file; its position is left at 0
QString file_damage(const QString& path);

} // namespace module_check
