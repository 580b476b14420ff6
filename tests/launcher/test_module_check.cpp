// The module check on the real built module: whole, cut short at many points, and with its
// header fields spoilt one at a time; the file forms read only the headers.
#include "launcher/module_check.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <elf.h>

namespace {

#if UINTPTR_MAX > 0xffffffffu
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
#endif

// An unreadable module comes back as an empty array, which the size check in initTestCase then
// turns into a failure.
QByteArray real_module()
{
    QFile f(PIB_MODULE_FILE);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Ehdr header_of(const QByteArray& image)
{
    Ehdr h;
    QByteArray bytes = image.left(sizeof h);
    // Without the padding, the copy below would read past the end of an image shorter than the
    // header.
    bytes.resize(sizeof h, '\0'); // zeros past a short image's end
    std::memcpy(&h, bytes.constData(), sizeof h);
    return h;
}

// The image with its file header changed by `change`.
template <class F>
QByteArray with_header(QByteArray image, F change)
{
    Ehdr h = header_of(image);
    change(h);
    // The image was taken by value, so writing through data() detaches it and the caller's bytes
    // stay as they were. It must hold at least a whole file header.
    std::memcpy(image.data(), &h, sizeof h);
    return image;
}

// The image with its program header `index` changed by `change`.
template <class F>
QByteArray with_segment(QByteArray image, int index, F change)
{
    const Ehdr h = header_of(image);
    Phdr p;
    // The table starts at e_phoff and is stepped by sizeof(Phdr), so `index` must be below
    // e_phnum. The entry is copied out and back with memcpy because its place in the byte array
    // need not be aligned for a Phdr.
    char* at = image.data() + h.e_phoff + index * sizeof(Phdr);
    std::memcpy(&p, at, sizeof p);
    change(p);
    std::memcpy(at, &p, sizeof p);
    return image;
}

// The index of the image's last program header that names bytes of the file.
int last_segment_with_bytes(const QByteArray& image)
{
    const Ehdr h = header_of(image);
    // Stays -1 if no entry has file bytes; with_segment must not be given that value.
    int last = -1;
    for (int i = 0; i < h.e_phnum; ++i) {
        Phdr p;
        std::memcpy(&p, image.constData() + h.e_phoff + i * sizeof(Phdr), sizeof p);
        if (p.p_filesz > 0)
            last = i;
    }
    return last;
}

// Counts the bytes read through it.
class CountingFile : public QFile {
public:
    using QFile::QFile;
    qint64 bytes_read = 0;

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = QFile::readData(data, max);
        // A failed read returns -1, which counts as nothing rather than lowering the total.
        bytes_read += qMax<qint64>(n, 0);
        return n;
    }
};

} // namespace

// initTestCase loads the module once into module_, and the rows build their own damaged copies or
// views of it, so no test sees another's changes. Each expected reason is matched as a part of the
// reported text, so a row may name just the words that matter to it.
class TestModuleCheck : public QObject {
    Q_OBJECT

    QByteArray module_;

private slots:
    void initTestCase()
    {
        module_ = real_module();
        // A failure here stops the other tests from running. The 2 MiB floor also keeps the fixed
        // cuts at 64 KiB and 1 MiB well inside the module.
        QVERIFY2(module_.size() > 2 * 1024 * 1024, "the built module is needed whole");
        // An empty string means no damage. The spoilt rows prove something only if the untouched
        // module passes.
        QCOMPARE(module_check::image_damage(module_), QString());
    }

    // Cut anywhere, the module is refused and the reason says how short it is.
    void cut_short_is_refused_data()
    {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<QString>("reason");
        const qsizetype size = module_.size();
        // Once the headers can be read, the size they call for must equal the file's real size, so
        // these rows also rely on the built module having nothing after its last named range.
        const QString whole = QString::number(size);
        QTest::newRow("empty") << qsizetype(0) << "it is empty";
        // With the four magic bytes alone, no sizes can be read yet, so the length called for is
        // that of the file header itself: "4 bytes" against 64 on a 64-bit build.
        QTest::newRow("its magic only") << qsizetype(SELFMAG) << QString("cut short: %1 bytes, where its headers call for %2").arg(SELFMAG).arg(sizeof(Ehdr));
        QTest::newRow("header less a byte") << qsizetype(sizeof(Ehdr) - 1) << "cut short";
        QTest::newRow("header only") << qsizetype(sizeof(Ehdr)) << "cut short";
        // One byte before the table's end: with e_phoff 64 and nine 56-byte entries, 64 + 504 - 1
        // = 567 bytes.
        QTest::newRow("program headers less a byte")
            << qsizetype(header_of(module_).e_phoff + header_of(module_).e_phnum * sizeof(Phdr) - 1) << "cut short";
        QTest::newRow("64 KiB") << qsizetype(64 * 1024) << "cut short: 65536 bytes, where its headers call for " + whole;
        QTest::newRow("1 MiB") << qsizetype(1024 * 1024) << "cut short: 1048576 bytes, where its headers call for " + whole;
        QTest::newRow("half") << size / 2 << "cut short: " + QString::number(size / 2) + " bytes";
        QTest::newRow("one byte short") << size - 1 << QString("cut short: %1 bytes, where its headers call for %2").arg(size - 1).arg(size);
    }
    void cut_short_is_refused()
    {
        QFETCH(qsizetype, length);
        QFETCH(QString, reason);
        const QString damage = module_check::image_damage(QByteArrayView(module_).first(length));
        QVERIFY2(damage.contains(reason), qPrintable(damage));
    }

    // Bytes past every range its headers name change nothing.
    void trailing_bytes_are_kept()
    {
        // The length the headers call for is a minimum, not an exact size.
        QCOMPARE(module_check::image_damage(module_ + QByteArray(100, 'x')), QString());
    }

    // One header field spoilt at a time: each is refused, and says which.
    void spoilt_headers_are_refused_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("reason");
        const QByteArray m = module_;
        QByteArray garbage(m.size(), Qt::Uninitialized);
        // The fixed seed gives the same garbage on every run.
        QRandomGenerator random(21);
        random.fillRange(reinterpret_cast<quint32*>(garbage.data()), garbage.size() / 4);
        QTest::newRow("garbage") << garbage << "not an ELF shared library";
        QTest::newRow("text") << QByteArray("#!/bin/sh\necho hello\n") << "not an ELF shared library";
        // The class, byte order and processor rows choose a value from the module's own, so the
        // field really changes whatever platform the module was built for.
        QTest::newRow("other class") << with_header(m, [](Ehdr& h) { h.e_ident[EI_CLASS] = h.e_ident[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64; })
                                     << "it is built for";
        QTest::newRow("other byte order") << with_header(m, [](Ehdr& h) { h.e_ident[EI_DATA] = h.e_ident[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB; })
                                          << "other byte order";
        QTest::newRow("unknown version") << with_header(m, [](Ehdr& h) { h.e_version = 7; }) << "unknown version (7)";
        QTest::newRow("a program") << with_header(m, [](Ehdr& h) { h.e_type = ET_EXEC; }) << "not a shared library (ELF type 2)";
        QTest::newRow("a core dump") << with_header(m, [](Ehdr& h) { h.e_type = ET_CORE; }) << "not a shared library";
        QTest::newRow("other processor") << with_header(m, [](Ehdr& h) { h.e_machine = h.e_machine == EM_ARM ? EM_MIPS : EM_ARM; })
                                         << "another processor";
        QTest::newRow("no program headers") << with_header(m, [](Ehdr& h) { h.e_phnum = 0; }) << "it has 0 program headers";
        // PN_XNUM is the ELF mark for a count stored elsewhere; here it must be refused as a plain
        // 65535.
        QTest::newRow("extended count") << with_header(m, [](Ehdr& h) { h.e_phnum = PN_XNUM; }) << "it has 65535 program headers";
        QTest::newRow("program header size") << with_header(m, [](Ehdr& h) { h.e_phentsize = 32; }) << "program headers are 32 bytes each";
        // The table starts inside the file, but the 8 bytes left cannot hold even one entry.
        QTest::newRow("program headers past the end") << with_header(m, [&](Ehdr& h) { h.e_phoff = m.size() - 8; }) << "cut short";
        // Tests overflow: the offset is 2^64 - 9 on 64-bit, and adding one 56-byte entry would
        // wrap to 47, which looks like an end well inside the file.
        QTest::newRow("program headers past any end") << with_header(m, [](Ehdr& h) { h.e_phoff = ~decltype(h.e_phoff)(0) - 8; })
                                                      << "program header table lies past any file's end";
        const int last = last_segment_with_bytes(m);
        // Offset plus the whole image's size runs past the end for any segment that starts after
        // byte 0.
        QTest::newRow("a segment past the end") << with_segment(m, last, [&](Phdr& p) { p.p_filesz = m.size(); })
                                                << "cut short: " + QString::number(m.size()) + " bytes";
        // Here offset plus size wraps for a segment of five bytes or more, so the reason must name
        // the segment instead of calling the file short.
        QTest::newRow("a segment past any end")
            << with_segment(m, last, [](Phdr& p) { p.p_offset = ~decltype(p.p_offset)(0) - 4; })
            << QString("segment %1 lies past any file's end").arg(last);
        QTest::newRow("section header size") << with_header(m, [](Ehdr& h) { h.e_shentsize = 40; }) << "section headers are 40 bytes each";
        // One entry more is enough only because the section header table ends less than an entry
        // before the end of the file.
        QTest::newRow("section headers past the end") << with_header(m, [](Ehdr& h) { h.e_shnum += 1; }) << "cut short";
        QTest::newRow("section headers past any end") << with_header(m, [](Ehdr& h) { h.e_shoff = ~decltype(h.e_shoff)(0) - 4; })
                                                      << "section header table lies past any file's end";
    }
    void spoilt_headers_are_refused()
    {
        QFETCH(QByteArray, image);
        QFETCH(QString, reason);
        const QString damage = module_check::image_damage(image);
        QVERIFY2(damage.contains(reason), qPrintable(damage));
    }

    // A file is judged as its bytes are, from its headers alone, and is left at its start.
    void file_reads_only_the_headers()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("libPibApp.so");
        // The whole module, a cut that keeps the headers, and an empty file. Truncate clears the
        // longer contents of the round before.
        for (qsizetype length : {module_.size(), qsizetype(64 * 1024), qsizetype(0)}) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(out.write(module_.first(length)), qint64(length));
            // Closing flushes the written bytes, so the checks below see the full length.
            out.close();

            const QString expected = module_check::image_damage(QByteArrayView(module_).first(length));
            QCOMPARE(module_check::file_damage(path), expected);
            CountingFile file(path);
            // Unbuffered, or QFile would read ahead in blocks and the count would show those
            // instead of what the check asked for.
            QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
            QCOMPARE(module_check::file_damage(file), expected);
            QCOMPARE(file.pos(), qint64(0));
            const Ehdr h = header_of(module_);
            // The identification bytes may be read once alone and again within the file header.
            // With nine program headers on 64-bit the limit is 16 + 64 + 504 = 584 bytes, which
            // leaves no room for section headers or contents.
            QVERIFY2(file.bytes_read <= qint64(EI_NIDENT + sizeof(Ehdr) + h.e_phnum * sizeof(Phdr)),
                     qPrintable(QString::number(file.bytes_read)));
        }
        // A file that cannot be opened must give a reason too, since an empty string would pass it
        // as whole.
        QVERIFY(module_check::file_damage(dir.filePath("none.so")).startsWith("it cannot be read"));
    }
};

QTEST_GUILESS_MAIN(TestModuleCheck)
#include "test_module_check.moc"
