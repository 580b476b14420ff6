#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

// Settings of the build and of the run. Each has a default, overridden by the environment
// variable PIBAPP_<NAME> (dashes as underscores) and then by the command-line option --<name>.
struct AppConfig {
    QUrl content_url;     // kelpo_link, ends in "/"
    QUrl probe_url;
    QUrl community_url;
    QUrl brand_url;
    QUrl analytics_url;   // empty: analytics not supported
    QString tracking_id;
    int timeout_ms = 20000;  // idle: no byte for this long ends a request
    int deadline_ms = 30000; // overall: no request lasts longer
    int catalogue_limit = 4 * 1024 * 1024; // bytes; a bigger catalogue reply is a failed fetch
    QString storage_dir;  // empty: Qt's app-data location
    QString bundle_dir;   // empty: found beside the binary or in the source tree
    QString manufacturer; // empty: what the operating system reports
    int quit_after_ms = -1;
    QString screenshot;
    QString tour;         // non-empty: write the screenshot tour into this folder, then quit
    int tour_settle_ms = 2500;
    QString game;         // non-empty: go straight into the game of this key after start-up
    int switch_rounds = 0; // > 0: walk every screen this many times, tracing memory, then quit
    int stall_watch_ms = -1; // >= 0: trace the longest UI-thread steps, the start-up's until this long after home
    QString camera = QStringLiteral("auto"); // "auto": ask the system; "yes" / "no": force; "test": test camera
    QString orientation = QStringLiteral("upright"); // the device's physical orientation, where the system has none
    QString module;       // empty: the main module beside the launcher
    int splash_delay_ms = 0;
    QString gallery_dir;  // empty: the user's Pictures folder, in a Pib folder (the tour: its own folder)
    bool grown_ups_gate = true; // off: links out, the e-mail form and signing in or out ask no grown-up
    bool spoken_names = true;   // off: one tap opens a home tile, a list entry or a game card
    int song_budget_mb = 500; // room for the songs kept for offline play, in MB (1,000,000 bytes)
};

struct ConfigParse {
    AppConfig config;
    bool help = false;
    QString error;     // non-empty: the arguments were wrong
    QString help_text;
};

AppConfig default_config();
// args includes the program name first, as QCoreApplication::arguments() gives it.
ConfigParse parse_config(const QStringList& args, const QProcessEnvironment& env);
