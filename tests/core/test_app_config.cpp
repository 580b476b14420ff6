/*
 * Drives parse_config with command lines and environments given as table rows. For accepted input,
 * each row names one setting and its expected text; parses() builds the environment, parses, turns
 * the whole configuration into strings and looks that one up. For refused input a row holds just
 * the arguments and environment, and some error text must come back. Help output is checked on its
 * own at the end.
 */
#include "core/app_config.h"

#include <QtTest>

class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    void parses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env"); // NAME=value
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        // The expected value is taken from default_config(), so changing the default address needs
        // no change here.
        QTest::newRow("default content") << QStringList{} << QStringList{} << "content"
                                         << default_config().content_url.toString();
        // The closing slash matters to relative addresses: QUrl resolves "brand/" against ".../c"
        // to ".../brand/", but against ".../c/" to ".../c/brand/".
        QTest::newRow("slash added") << QStringList{"--content-url", "http://10.0.0.2:9000/c"} << QStringList{}
                                     << "content" << "http://10.0.0.2:9000/c/";
        // An address that is not given takes its value from the content address, and the next row
        // shows that an explicit one is left alone.
        QTest::newRow("probe follows content") << QStringList{"--content-url", "http://10.0.0.2:9000/"}
                                               << QStringList{} << "probe" << "http://10.0.0.2:9000/";
        QTest::newRow("probe given stays") << QStringList{"--content-url", "http://a.test/", "--probe-url", "https://b.test/"}
                                           << QStringList{} << "probe" << "https://b.test/";
        // The port and the path in this address must both survive in each address derived from it.
        const QStringList moved{"--content-url", "https://pib.example:8443/c/"};
        QTest::newRow("community follows content") << moved << QStringList{} << "community"
                                                   << "https://pib.example:8443/c/community/";
        QTest::newRow("brand follows content") << moved << QStringList{} << "brand" << "https://pib.example:8443/c/brand/";
        QTest::newRow("analytics follows content") << moved << QStringList{} << "analytics"
                                                   << "https://pib.example:8443/c/analytics/collect";
        // The derived addresses must be worked out after the environment is read, not from the
        // command line alone.
        QTest::newRow("analytics follows env content") << QStringList{} << QStringList{"PIBAPP_CONTENT_URL=http://10.1.1.1/"}
                                                       << "analytics" << "http://10.1.1.1/analytics/collect";
        QTest::newRow("community given stays") << moved + QStringList{"--community-url", "https://c.test/"} << QStringList{}
                                               << "community" << "https://c.test/";
        // A variable that is set but empty differs from one that is not set: it switches analytics
        // off, and the content address must not fill it in again.
        QTest::newRow("analytics off stays off") << moved << QStringList{"PIBAPP_ANALYTICS_URL="} << "analytics" << "";
        QTest::newRow("deadline") << QStringList{"--deadline-ms", "5000"} << QStringList{} << "deadline" << "5000";
        QTest::newRow("default deadline") << QStringList{} << QStringList{} << "deadline" << "30000";
        QTest::newRow("env sets") << QStringList{} << QStringList{"PIBAPP_TRACKING_ID=T-9"} << "tracking" << "T-9";
        // Both sources set the same value here, which fixes the order of precedence: the command
        // line wins.
        QTest::newRow("option beats env") << QStringList{"--tracking-id", "T-1"} << QStringList{"PIBAPP_TRACKING_ID=T-9"}
                                          << "tracking" << "T-1";
        QTest::newRow("empty analytics: none") << QStringList{"--analytics-url", ""} << QStringList{} << "analytics" << "";
        QTest::newRow("timeout") << QStringList{"--timeout-ms", "1500"} << QStringList{} << "timeout" << "1500";
        QTest::newRow("catalogue limit") << QStringList{"--catalogue-limit", "1000"} << QStringList{} << "limit" << "1000";
        // Zero is a valid value here, unlike for the timeout, where rejects_data() expects it to
        // be refused.
        QTest::newRow("quit after") << QStringList{"--quit-after", "0"} << QStringList{} << "quit" << "0";
        QTest::newRow("test camera") << QStringList{"--camera", "test"} << QStringList{} << "camera" << "test";
        QTest::newRow("orientation") << QStringList{} << QStringList{"PIBAPP_ORIENTATION=left"} << "orientation" << "left";
        QTest::newRow("gallery") << QStringList{"--gallery-dir", "/tmp/g"} << QStringList{} << "gallery" << "/tmp/g";
        QTest::newRow("song budget") << QStringList{} << QStringList{"PIBAPP_SONG_BUDGET_MB=40"} << "songs" << "40";
        QTest::newRow("default song budget") << QStringList{} << QStringList{} << "songs" << "500";
        QTest::newRow("game") << QStringList{"--game", "ballGame"} << QStringList{} << "game" << "ballGame";
        QTest::newRow("game from env") << QStringList{} << QStringList{"PIBAPP_GAME=wackaweed"} << "game" << "wackaweed";
        // The temporary folder is used because it exists: a bundle folder that is missing is an
        // error, as the rows in rejects_data() show.
        QTest::newRow("bundle") << QStringList{"--bundle-dir", QDir::tempPath()} << QStringList{} << "bundle" << QDir::tempPath();
        QTest::newRow("bundle from env") << QStringList{} << QStringList{"PIBAPP_BUNDLE_DIR=" + QDir::tempPath()} << "bundle"
                                         << QDir::tempPath();
        // An empty value is accepted and stays empty, without being looked up as a folder.
        QTest::newRow("empty bundle: the default") << QStringList{"--bundle-dir", ""} << QStringList{} << "bundle" << "";
        QTest::newRow("gate on by default") << QStringList{} << QStringList{} << "gate" << "on";
        QTest::newRow("gate off") << QStringList{"--grown-ups-gate", "off"} << QStringList{} << "gate" << "off";
        QTest::newRow("gate off from env") << QStringList{} << QStringList{"PIBAPP_GROWN_UPS_GATE=off"} << "gate" << "off";
        QTest::newRow("names on by default") << QStringList{} << QStringList{} << "names" << "on";
        QTest::newRow("names off") << QStringList{"--spoken-names", "off"} << QStringList{} << "names" << "off";
        // The single-dash option and its value belong to Qt. Both must be passed over without an
        // error, and the option after them must still be read.
        QTest::newRow("qt options skipped") << QStringList{"-platform", "offscreen", "--manufacturer", "Android"}
                                            << QStringList{} << "manufacturer" << "Android";
    }
    void parses()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // Starts out empty rather than as a copy of the process's environment, so variables set in
        // the tester's shell cannot change a result.
        QProcessEnvironment e;
        // Splits at the first equals sign only: "A=b=c" gives the name "A" and the value "b=c",
        // and "A=" gives an empty value that still counts as set.
        for (const QString& kv : env)
            e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        // The first element stands for the program's name, as in argv, and is not an option.
        const ConfigParse p = parse_config(QStringList{"pibapp"} + args, e);
        // Checked before the fields, so a refused row prints the parser's own message and not a
        // puzzling difference in values.
        QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
        const AppConfig& c = p.config;
        // Flags and numbers become text so that one column type can serve all rows. A new field
        // name in the table needs an entry here, because value() returns an empty string for a key
        // it does not know.
        const QMap<QString, QString> fields{
            {"content", c.content_url.toString()}, {"probe", c.probe_url.toString()},
            {"tracking", c.tracking_id},           {"analytics", c.analytics_url.toString()},
            {"timeout", QString::number(c.timeout_ms)}, {"quit", QString::number(c.quit_after_ms)},
            {"limit", QString::number(c.catalogue_limit)}, {"deadline", QString::number(c.deadline_ms)},
            {"community", c.community_url.toString()}, {"brand", c.brand_url.toString()},
            {"manufacturer", c.manufacturer}, {"camera", c.camera}, {"game", c.game}, {"orientation", c.orientation},
            {"gallery", c.gallery_dir}, {"bundle", c.bundle_dir}, {"gate", c.grown_ups_gate ? "on" : "off"},
            {"names", c.spoken_names ? "on" : "off"}, {"songs", QString::number(c.song_budget_mb)}};
        QCOMPARE(fields.value(field), expected);
    }

    void rejects_data()
    {
        // Each row has a single thing wrong with it, so that nothing else can be the cause of the
        // error.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::newRow("not a url") << QStringList{"--content-url", "ftp://x/"} << QStringList{};
        QTest::newRow("no host") << QStringList{"--probe-url", "http://"} << QStringList{};
        QTest::newRow("bad number") << QStringList{"--timeout-ms", "soon"} << QStringList{};
        QTest::newRow("zero timeout") << QStringList{"--timeout-ms", "0"} << QStringList{};
        QTest::newRow("unknown option") << QStringList{"--colour", "red"} << QStringList{};
        QTest::newRow("stray argument") << QStringList{"extra"} << QStringList{};
        QTest::newRow("bad camera") << QStringList{"--camera", "maybe"} << QStringList{};
        QTest::newRow("bad orientation") << QStringList{"--orientation", "sideways"} << QStringList{};
        QTest::newRow("no room for songs") << QStringList{"--song-budget-mb", "0"} << QStringList{};
        // Values from the environment go through the same checks as options: a negative time is
        // refused here too.
        QTest::newRow("bad env") << QStringList{} << QStringList{"PIBAPP_QUIT_AFTER=-5"};
        // The switches take "on" and "off"; other words that look like a yes or no are errors, not
        // guesses.
        QTest::newRow("gate neither on nor off") << QStringList{"--grown-ups-gate", "no"} << QStringList{};
        QTest::newRow("missing bundle") << QStringList{"--bundle-dir", "/nonexistent/pib-bundle"} << QStringList{};
        // The test program's own path surely exists and is not a folder, so this row separates the
        // two conditions. It needs the application object, which the main macro creates before the
        // rows are built.
        QTest::newRow("bundle is a file") << QStringList{"--bundle-dir", QCoreApplication::applicationFilePath()} << QStringList{};
        QTest::newRow("missing bundle from env") << QStringList{} << QStringList{"PIBAPP_BUNDLE_DIR=/nonexistent/pib-bundle"};
    }
    void rejects()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QProcessEnvironment e;
        for (const QString& kv : env)
            e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        // Any non-empty message passes; the rows do not fix its wording.
        QVERIFY(!parse_config(QStringList{"pibapp"} + args, e).error.isEmpty());
    }

    void help_lists_every_option()
    {
        // An empty environment keeps the help text independent of the machine it runs on.
        const ConfigParse p = parse_config({"pibapp", "--help"}, {});
        QVERIFY(p.help);
        // The program by the name it was started under, with or without an application object.
        QVERIFY2(p.help_text.startsWith("Usage: pibapp [options]\n"), qPrintable(p.help_text.section('\n', 0, 0)));
        // The folder part of the start path must not appear in the usage line.
        QVERIFY(parse_config({"/opt/pib/bin/pibapp", "--help"}, {}).help_text.startsWith("Usage: pibapp [options]\n"));
        // Names six options and one environment variable, so a new option is not covered until it
        // is added here. The name itself is the message when a check fails.
        for (const char* o : {"--content-url", "--probe-url", "--analytics-url", "--storage-dir", "--quit-after",
                              "--screenshot", "PIBAPP_CONTENT_URL"})
            QVERIFY2(p.help_text.contains(o), o);
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "test_app_config.moc"
