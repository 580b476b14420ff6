/*
 * Checks the two stores that keep data on disk: a key-value store written out by flush(), and a
 * file area that reads and writes below one root folder. Each test works in its own temporary
 * folder, and the store tests open a second object on the same folder to see what really reached
 * the disk. Failures are provoked with real obstacles, such as a directory where a file should go,
 * and must come back as a false result with earlier content intact.
 */
#include "platform/file_area.h"
#include "platform/key_value_store.h"
#include "support/test_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestStorage : public QObject {
    Q_OBJECT
private slots:
    void store_survives_reopen_only_after_flush_writes()
    {
        QTemporaryDir dir;
        {
            KeyValueStore store(dir.path(), "settings");
            QVERIFY(!store.contains("language"));
            store.set("language", "en");
            QVERIFY(store.flush());
        }
        // The first store is destroyed by now, so the value can come only from the file.
        KeyValueStore again(dir.path(), "settings");
        QVERIFY(again.contains("language"));
        QCOMPARE(again.value("language"), QString("en"));
        QCOMPARE(again.value("missing"), QString());
    }

    void empty_value_is_kept_apart_from_absent()
    {
        QTemporaryDir dir;
        {
            KeyValueStore store(dir.path(), "s");
            store.set("language", "");
            QVERIFY(store.flush());
        }
        KeyValueStore again(dir.path(), "s");
        // A null and an empty QString compare equal, so value() cannot tell "" from a missing key;
        // contains() is what separates them.
        QVERIFY(again.contains("language"));
        QCOMPARE(again.value("language"), QString());
    }

    void failed_flush_is_reported()
    {
        QTemporaryDir dir;
        KeyValueStore store(dir.path(), "blocked");
        // A directory where the file should go: the write cannot succeed, even as root.
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(store.file_path()).fileName()));
        // Set up before the flush, so that the lines checked below include what the failure logs.
        TraceCapture traces;
        store.set("language", "cy");
        QVERIFY(!store.flush());
        QVERIFY(!traces.lines.isEmpty());
    }

    void unsafe_relative_paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("parent") << "../x";
        // Goes down one folder and up two, so it ends outside the root although it does not start
        // with "..".
        QTest::newRow("inner parent") << "xml/../../x";
        QTest::newRow("dot") << "./x";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("backslash") << "xml\\..\\x";
        QTest::newRow("empty segment") << "xml//x";
        QTest::newRow("empty") << "";
        // Joined from parts because a plain literal would end at the NUL and test the harmless
        // "xml/a" instead.
        QTest::newRow("nul") << QString("xml/a") + QChar(0) + "b";
    }
    void unsafe_relative_paths()
    {
        QFETCH(QString, path);
        QTemporaryDir dir;
        // The area is writable, so a refused write here is due to the path and not to a read-only
        // root.
        FileArea area(dir.path(), true);
        QVERIFY(!FileArea::is_safe_relative(path));
        QCOMPARE(area.path(path), QString());
        QVERIFY(!area.write(path, "x"));
        QByteArray out;
        QVERIFY(!area.read(path, &out));
    }

    void write_is_atomic_and_makes_folders()
    {
        QTemporaryDir dir;
        FileArea area(dir.path(), true);
        QVERIFY(area.write("xml/a.xml", "<a/>"));
        QVERIFY(area.write("xml/a.xml", "<b/>"));
        QByteArray out;
        QVERIFY(area.read("xml/a.xml", &out));
        QCOMPARE(out, QByteArray("<b/>"));
        // No temporary file left beside it.
        QCOMPARE(QDir(dir.filePath("xml")).entryList(QDir::Files), QStringList{"a.xml"});
        // "<b/>" is 4 bytes; a missing file gives -1, which no real size can be.
        QCOMPARE(area.size("xml/a.xml"), 4);
        QCOMPARE(area.size("xml/none.xml"), -1);
    }

    // What a kill during a write leaves is cleared at the next start; real files stay.
    void stale_temporaries_removed()
    {
        QTemporaryDir dir;
        FileArea area(dir.path(), true);
        // The kept names come close to the stale pattern: "img/abcdef" has six letters but no dot
        // before them, and "pic.v2.jpg" has two dots but a short ending. Each stale name is a
        // whole file name plus a dot and six letters or digits.
        const QStringList kept{"xml/a.xml", "xml/en-vod.xml", "img/cache/pic.v2.jpg", "pibapp_settings.ini", "img/abcdef"};
        const QStringList stale{"xml/a.xml.Ab12Cd", "img/cache/pic.jpg.zz9Qq0", "pibapp_settings.ini.q1w2e3"};
        for (const QString& f : kept + stale)
            QVERIFY(write_file(dir.path(), f, "x"));
        QCOMPARE(area.remove_stale_temporaries(), stale.size());
        for (const QString& f : kept)
            QVERIFY2(area.exists(f), qPrintable(f));
        for (const QString& f : stale)
            QVERIFY2(!QFile::exists(dir.filePath(f)), qPrintable(f));
        QCOMPARE(FileArea(dir.path(), false).remove_stale_temporaries(), 0);
    }

    void failed_write_keeps_the_old_copy()
    {
        QTemporaryDir dir;
        FileArea area(dir.path(), true);
        QVERIFY(area.write("xml/a.xml", "old"));
        QVERIFY(QDir(dir.path()).mkpath("xml/a.xml.blocker"));
        // Writing over a directory fails; writing a file under a file fails.
        QVERIFY(!area.write("xml/a.xml.blocker", "new"));
        // xml/a.xml is a file, so no folder of that name can be made to hold "inner".
        QVERIFY(!area.write("xml/a.xml/inner", "new"));
        QByteArray out;
        QVERIFY(area.read("xml/a.xml", &out));
        QCOMPARE(out, QByteArray("old"));
    }

    void bundle_is_read_only()
    {
        QTemporaryDir dir;
        FileArea bundle(dir.path(), false);
        QVERIFY(!bundle.write("xml/a.xml", "x"));
        QVERIFY(!QFile::exists(dir.filePath("xml/a.xml")));
    }
};

QTEST_GUILESS_MAIN(TestStorage)
#include "test_storage.moc"
