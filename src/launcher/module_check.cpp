/*
 * Decides whether a module file is whole and fits this machine before it is loaded, and says why
 * if not. Both image_damage() and file_damage() hand damage() a size and a way to read bytes, so
 * memory and files go through the same checks. An empty string means no damage was found;
 * otherwise it is the first reason met. Only headers are read: damage inside the code or data,
 * with the length intact, goes unnoticed. Where ELF isn't used, only emptiness is checked.
 */
#include "launcher/module_check.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSysInfo>
#include <cstdint>
#include <cstring>
#include <functional>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && __has_include(<elf.h>)
#define PIB_ELF_MODULES 1
#include <elf.h>
#endif

namespace module_check {

#if defined(PIB_ELF_MODULES)

namespace {

#if UINTPTR_MAX > 0xffffffffu
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
using Shdr = Elf64_Shdr;
constexpr unsigned char HOST_CLASS = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
using Shdr = Elf32_Shdr;
constexpr unsigned char HOST_CLASS = ELFCLASS32;
#endif
constexpr unsigned char HOST_DATA = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? ELFDATA2LSB : ELFDATA2MSB;

#if defined(__x86_64__)
constexpr int HOST_MACHINE = EM_X86_64;
#elif defined(__aarch64__)
constexpr int HOST_MACHINE = EM_AARCH64;
#elif defined(__i386__)
constexpr int HOST_MACHINE = EM_386;
#elif defined(__arm__)
constexpr int HOST_MACHINE = EM_ARM;
#elif defined(__riscv) && defined(EM_RISCV)
constexpr int HOST_MACHINE = EM_RISCV;
#else
constexpr int HOST_MACHINE = -1; // not checked
#endif

// Reads `length` bytes at `offset`, both inside the file; fewer on a read error.
using ReadAt = std::function<QByteArray(quint64 offset, qint64 length)>;

// The end of [offset, offset + length), or false when it does not fit in 64 bits.
bool end_of(quint64 offset, quint64 length, quint64* end)
{
    // Compared before adding, because an unsigned sum wraps: an offset 10 below the maximum with a
    // length of 20 would end at 9 and seem to fit.
    if (offset > UINT64_MAX - length)
        return false;
    *end = offset + length;
    return true;
}

QString cut_short(quint64 size, quint64 needed)
{
    return QStringLiteral("it is cut short: %1 bytes, where its headers call for %2").arg(size).arg(needed);
}

QString damage(quint64 size, const ReadAt& read)
{
    if (size == 0)
        return QStringLiteral("it is empty");
    // Asks for no more than the file holds, so a short file still gets a fitting reason: ten bytes
    // of text are not ELF, ten bytes of a real header are cut short.
    const QByteArray ident = read(0, qint64(qMin<quint64>(size, EI_NIDENT)));
    if (ident.size() < SELFMAG || std::memcmp(ident.constData(), ELFMAG, SELFMAG) != 0)
        return QStringLiteral("it is not an ELF shared library (it does not begin with an ELF header)");
    if (size < sizeof(Ehdr))
        return cut_short(size, sizeof(Ehdr));
    const QByteArray header_bytes = read(0, sizeof(Ehdr));
    if (header_bytes.size() != qsizetype(sizeof(Ehdr)))
        return QStringLiteral("its header cannot be read");
    Ehdr header;
    // Copied out rather than cast, since the byte array promises no alignment for the header type.
    std::memcpy(&header, header_bytes.constData(), sizeof header);
    // The order matters: the class sets the layout of the fields after e_ident, and the byte order
    // how their numbers read. Both are single bytes at fixed places, so they are checked before
    // any wider field is used.
    if (header.e_ident[EI_CLASS] != HOST_CLASS)
        return QStringLiteral("it is built for %1 systems, not for this %2-bit one")
            .arg(header.e_ident[EI_CLASS] == ELFCLASS32   ? QStringLiteral("32-bit")
                 : header.e_ident[EI_CLASS] == ELFCLASS64 ? QStringLiteral("64-bit")
                                                          : QStringLiteral("unknown"))
            .arg(QSysInfo::WordSize);
    if (header.e_ident[EI_DATA] != HOST_DATA)
        return QStringLiteral("it is built for the other byte order");
    if (header.e_ident[EI_VERSION] != EV_CURRENT || header.e_version != EV_CURRENT)
        return QStringLiteral("its header is of an unknown version (%1)").arg(header.e_version);
    if (header.e_type != ET_DYN)
        return QStringLiteral("it is not a shared library (ELF type %1)").arg(header.e_type);
    if (HOST_MACHINE >= 0 && header.e_machine != HOST_MACHINE)
        return QStringLiteral("it is built for another processor (ELF machine %1, this one is %2)")
            .arg(header.e_machine)
            .arg(HOST_MACHINE);
    // The upper limit also bounds how much is read into memory for the table below.
    if (header.e_phnum == 0 || header.e_phnum > MAX_PROGRAM_HEADERS)
        return QStringLiteral("it has %1 program headers").arg(header.e_phnum);
    // The loop below steps by sizeof(Phdr), so entries of another size would be read askew.
    if (header.e_phentsize != sizeof(Phdr))
        return QStringLiteral("its program headers are %1 bytes each, not %2").arg(header.e_phentsize).arg(sizeof(Phdr));

    // Every range the headers name must lie inside the file.
    quint64 needed = sizeof(Ehdr);
    quint64 end = 0;
    // On a 64-bit system nine headers of 56 bytes make 504 bytes; right after the 64-byte file
    // header they end at 568.
    const quint64 table_bytes = quint64(header.e_phnum) * sizeof(Phdr);
    if (!end_of(header.e_phoff, table_bytes, &end))
        return QStringLiteral("its program header table lies past any file's end");
    // Must come before the table is read, as the readers expect a range inside the file. The
    // segments aren't known yet, so the size reported here may be less than the whole file needs.
    if (end > size)
        return cut_short(size, qMax(needed, end));
    needed = qMax(needed, end);
    const QByteArray table = read(header.e_phoff, qint64(table_bytes));
    if (quint64(table.size()) != table_bytes)
        return QStringLiteral("its program headers cannot be read");
    for (int i = 0; i < header.e_phnum; ++i) {
        Phdr segment;
        std::memcpy(&segment, table.constData() + i * sizeof(Phdr), sizeof segment);
        // A segment that takes no bytes from the file, such as purely zeroed memory, can't be cut
        // off, so its offset is not judged.
        if (segment.p_filesz == 0)
            continue;
        if (!end_of(segment.p_offset, segment.p_filesz, &end))
            return QStringLiteral("its segment %1 lies past any file's end").arg(i);
        // Collects the furthest end instead of stopping at the first one outside: with 5000 bytes
        // and segments ending at 6000 and 9000, the message names 9000.
        needed = qMax(needed, end);
    }
    // An offset of 0 means there is no section table, which a loadable library may do without.
    // When present it often lies at the very end, so it shows a missing tail that the segments
    // don't.
    if (header.e_shoff != 0) {
        if (header.e_shentsize != sizeof(Shdr))
            return QStringLiteral("its section headers are %1 bytes each, not %2").arg(header.e_shentsize).arg(sizeof(Shdr));
        // A count of 0 with a table means the count is held in the first entry: that one at least.
        const quint64 count = qMax<quint64>(header.e_shnum, 1);
        // The count comes from a 16-bit field, so this product can't overflow.
        if (!end_of(header.e_shoff, count * sizeof(Shdr), &end))
            return QStringLiteral("its section header table lies past any file's end");
        needed = qMax(needed, end);
    }
    if (needed > size)
        return cut_short(size, needed);
    return {};
}

} // namespace

QString image_damage(QByteArrayView image)
{
    return damage(quint64(image.size()), [image](quint64 offset, qint64 length) {
        // sliced() requires the range to be inside the view; damage() keeps to that by comparing
        // with the size before each read.
        return image.sliced(qsizetype(offset), qsizetype(length)).toByteArray();
    });
}

QString file_damage(QFileDevice& file)
{
    const qint64 size = file.size();
    // A negative size is taken as 0 and reported as empty.
    const QString reason = damage(quint64(qMax<qint64>(size, 0)), [&file](quint64 offset, qint64 length) {
        QByteArray bytes;
        // A failed seek or read gives fewer bytes than asked; damage() notices by comparing
        // lengths.
        if (!file.seek(qint64(offset)))
            return bytes;
        bytes.resize(length);
        const qint64 n = file.read(bytes.data(), length);
        // read() returns -1 on an error, which would not do as a length.
        bytes.resize(qMax<qint64>(n, 0));
        return bytes;
    });
    // Leaves the device at its start, whatever was read, so the caller can read the file from the
    // beginning.
    file.seek(0);
    return reason;
}

#else // modules of another format: the system's loader is left to refuse them

QString image_damage(QByteArrayView image)
{
    return image.isEmpty() ? QStringLiteral("it is empty") : QString();
}

QString file_damage(QFileDevice& file)
{
    return file.size() == 0 ? QStringLiteral("it is empty") : QString();
}

#endif

QString file_damage(const QString& path)
{
    QFile file(path);
    // A file that can't be opened is reported in the same way as a damaged one, with the system's
    // reason.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return QStringLiteral("it cannot be read: %1").arg(file.errorString());
    return file_damage(file);
}

} // namespace module_check
