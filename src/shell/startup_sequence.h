#pragma once

#include "controls/update_message_box.h"
#include "core/catalogue/check_xml_update.h"
#include "platform/handle.h"

#include <QObject>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <memory>

class Clock;
class GlobalObject;
class LanguageBox;
class Main;
class Stage;
class UpdateMessageBox;

// Runs once between the shell's entry and the home screen: the language box on the first
// start, the local language texts, the wait for the connectivity monitor (at most 10 s), and,
// online, every catalogue the version list marks newer, fetched one by one. The whole update
// phase has one request deadline: once a fetch gives up by time, or the time is spent, the
// remaining catalogues keep their local copies.
class StartupSequence : public QObject {
    Q_OBJECT
public:
    static constexpr int CONNECTION_WAIT_MS = 10000;
    static constexpr int UPDATE_PAUSE_MS = 100;
    // The update box is drawn only once it has been up this long, so a start that settles at
    // once (offline, or nothing to fetch) neither builds nor flashes it.
    static constexpr int UPDATE_BOX_DELAY_MS = 250;
    // Catalogues the app does not know that it keeps at most (stored or to be fetched).
    static constexpr int MAX_UNKNOWN_CATALOGUES = 8;

    struct Services {
        Main& shell;
        GlobalObject& global;
        Clock& clock;
        Stage& stage;
        const Files& files;
        Http& http;
        QUrl kelpo_link;
        qint64 max_catalogue_bytes = CheckXMLUpdate::DEFAULT_MAX_BYTES;
    };
    explicit StartupSequence(Services services, QObject* parent = nullptr);
    ~StartupSequence() override;

    void start();
    // Releases listeners, timers and boxes (the shell's exit teardown calls it).
    void teardown();

    // The key of the progress text shown while a catalogue is fetched; "" keeps the line.
    static QString progress_key(const QString& catalogue);

    const QStringList& update_list() const { return update_list_; }
    // The update box while it is up (attached to the shell only after UPDATE_BOX_DELAY_MS).
    UpdateMessageBox* update_box() const { return update_msg_; }
    bool finished() const { return finished_; }

private:
    QString address(const QString& relative) const;
    void language_check();
    void read_texts();
    void wait_for_connection();
    void connection_known();
    void load_versions();
    void versions_loaded();
    // The catalogues the version list marks newer than their local copies, then the first fetch.
    void choose_updates(const QStringList& names, const QList<int>& listed, const QHash<QString, int>& local);
    QStringList stored_unknown_catalogues() const;
    void update_step();
    void finish();
    void close_update_box();
    // What is left of the update phase's time; 0 when it is spent.
    int update_time_left() const;
    qint64 elapsed() const;

    Services services_;
    CheckXMLUpdate xml_updater_;
    QPointer<LanguageBox> lang_msg_;
    QPointer<UpdateMessageBox> update_msg_;
    QStringList update_list_;
    Handle connection_timer_;
    Handle update_tween_;
    Handle box_delay_;
    QList<QMetaObject::Connection> waiting_;
    qint64 init_timer_ = 0;
    qint64 update_deadline_ = 0;
    bool finished_ = false;
};
