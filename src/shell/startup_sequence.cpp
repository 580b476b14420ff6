/*
 * Takes the app from its entry to the home screen as a chain of asynchronous steps: language,
 * texts, connection, version list, catalogues one by one, then finish(). A step that has to wait
 * puts its connections in waiting_, and the callback that continues the chain clears them first,
 * so that no step is started twice. The version list and the catalogues share update_deadline_,
 * which is set once. Being offline, running out of time or having nothing to fetch leads to
 * finish() as well, and teardown() can cut the chain at any point.
 */
#include "shell/startup_sequence.h"

#include "controls/language_box.h"
#include "controls/update_message_box.h"
#include "core/catalogue/catalogue.h"
#include "core/diagnostics.h"
#include "core/global_object.h"
#include "core/screen_constants.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/stage.h"
#include "shell/main_shell.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

// The connection is dereferenced here, so the global object must already have one when the
// sequence is built.
StartupSequence::StartupSequence(Services services, QObject* parent)
    : QObject(parent),
      services_(services),
      xml_updater_({services.files, *services.global.connection(), services.http, services.kelpo_link,
                    services.max_catalogue_bytes}),
      init_timer_(services.clock.now_ms())
{
}

// Also runs when the shell has called teardown() before; the box pointers and waiting_ are empty
// by then. The shell and stage are used once more here, so they must outlive this object.
StartupSequence::~StartupSequence()
{
    teardown();
}

// The two parts are joined as they stand and no slash is added, so any separator has to be in the
// link already.
QString StartupSequence::address(const QString& relative) const
{
    return services_.kelpo_link.toString() + relative;
}

qint64 StartupSequence::elapsed() const
{
    return services_.clock.now_ms() - init_timer_;
}

QString StartupSequence::progress_key(const QString& catalogue)
{
    if (catalogue == u"language_en" || catalogue == u"language_cy")
        return QStringLiteral("update_lang");
    if (catalogue == u"en-vod" || catalogue == u"cy-vod")
        return QStringLiteral("update_video");
    if (catalogue == u"story_en" || catalogue == u"story_cy")
        return QStringLiteral("update_story");
    if (catalogue == u"game_en" || catalogue == u"game_cy")
        return QStringLiteral("update_games");
    if (catalogue == u"promo_en" || catalogue == u"promo_cy")
        return QStringLiteral("update_promos");
    return {};
}

void StartupSequence::start()
{
    language_check();
}

void StartupSequence::language_check()
{
    KeyValueStore* store = services_.global.saved_data();
    // With no store, or with a language already saved, the question is skipped and the texts are
    // read at once.
    if (store && store->value(QStringLiteral("language")).isEmpty()) {
        auto* box = new LanguageBox(services_.global, this);
        lang_msg_ = box;
        waiting_ << connect(box, &LanguageBox::complete, this, [this] {
            for (const auto& c : waiting_)
                disconnect(c);
            waiting_.clear();
            read_texts();
        });
        // Kept out of waiting_ on purpose: the handler of complete empties that list, and this
        // connection must outlast it to take the box from the shell and delete it.
        connect(box, &LanguageBox::detached, this, [this, box] {
            services_.shell.set_lang_msg(nullptr);
            box->deleteLater();
        });
        box->show_message();
        services_.shell.set_lang_msg(box);
        return;
    }
    read_texts();
}

void StartupSequence::read_texts()
{
    // The texts have to be set first: update_lang() and the box's title and message below depend
    // on them.
    services_.shell.set_language_texts(xml_updater_.quickLoadXML(address(QStringLiteral("xml/language_en.xml"))),
                                       xml_updater_.quickLoadXML(address(QStringLiteral("xml/language_cy.xml"))));
    services_.shell.update_lang();

    // Held until finish(), or until teardown() when the sequence is cut short.
    services_.stage.set_keep_awake(true);
    auto* box = new UpdateMessageBox(services_.clock, this);
    update_msg_ = box;
    const QDomDocument& texts = services_.shell.current_xml();
    box->show_message(Catalogue::text(texts, QStringLiteral("update_title")),
                      Catalogue::text(texts, QStringLiteral("update_msg")));
    // update_msg_ is set from here on, but the shell gets the box only when this timer fires. A
    // chain that finishes within 250 ms cancels it in close_update_box().
    box_delay_ = services_.clock.call_later(UPDATE_BOX_DELAY_MS, [this] { services_.shell.set_update_msg(update_msg_); });
    wait_for_connection();
}

void StartupSequence::wait_for_connection()
{
    CheckConnection* connection = services_.global.connection();
    if (connection->ready()) {
        connection_known();
        return;
    }
    // The timer and the two signals race. Whichever comes first calls connection_known(), which
    // removes the others.
    connection_timer_ = services_.clock.call_later(CONNECTION_WAIT_MS, [this] { connection_known(); });
    waiting_ << connect(connection, &CheckConnection::found_connection, this, &StartupSequence::connection_known);
    waiting_ << connect(connection, &CheckConnection::lost_connection, this, &StartupSequence::connection_known);
}

void StartupSequence::connection_known()
{
    connection_timer_.cancel();
    for (const auto& c : waiting_)
        disconnect(c);
    waiting_.clear();
    // After a time-out the monitor may still have no answer; what available() says at that moment
    // decides, and false means the local catalogues are used.
    if (!services_.global.connection()->available()) {
        trace(QStringLiteral("start-up: offline, local catalogues"));
        finish();
        return;
    }
    load_versions();
}

int StartupSequence::update_time_left() const
{
    // Clamped before it is narrowed to int: with a deadline of 20000 and the clock at 20500 this
    // gives 0, not -500, and update_step() tests for exactly 0.
    return int(std::max<qint64>(0, update_deadline_ - services_.clock.now_ms()));
}

void StartupSequence::load_versions()
{
    // Set once for the whole phase. If the deadline is 30000 ms and the version list takes 4000,
    // the catalogues have 26000 between them.
    update_deadline_ = services_.clock.now_ms() + services_.http.deadline_ms();
    // Connected before the request goes out, so that an answer given at once is not missed.
    waiting_ << connect(&xml_updater_, &CheckXMLUpdate::xml_ready, this, &StartupSequence::versions_loaded);
    xml_updater_.loadLatestXML(address(QStringLiteral("xml/versions.xml")), update_time_left());
}

void StartupSequence::versions_loaded()
{
    for (const auto& c : waiting_)
        disconnect(c);
    waiting_.clear();
    if (xml_updater_.timed_out()) {
        trace(QStringLiteral("start-up: the version list took too long, local catalogues"));
        finish();
        return;
    }
    // The rows with plain names, in order; the local copies' timestamps are read on the worker.
    QStringList names;
    // Runs parallel to names: a skipped row enters neither list, so index i means the same row in
    // both.
    QList<int> listed;
    for (const QDomElement& row : Catalogue::rows(xml_updater_.latest_xml, QStringLiteral("version"))) {
        const QString name = Catalogue::attribute(row, QStringLiteral("xml"));
        if (!Catalogue::is_plain_name(name)) {
            trace(QStringLiteral("update_list: skipped a row with catalogue name \"%1\"").arg(name));
            continue;
        }
        names << name;
        listed << Catalogue::to_int(Catalogue::attribute(row, QStringLiteral("timestamp")));
    }
    // Each file is read once even if the list names it twice. The timestamps come back in the
    // order of distinct, and a missing entry counts as 0.
    QStringList distinct = names;
    distinct.removeDuplicates();
    QStringList relatives;
    for (const QString& name : distinct)
        relatives << QStringLiteral("xml/%1.xml").arg(name);
    // The lists are captured by value because the callback may run after this method has returned.
    xml_updater_.local_timestamps(relatives, [this, names, listed, distinct](const QList<int>& local) {
        QHash<QString, int> stamps;
        for (qsizetype i = 0; i < distinct.size(); ++i)
            stamps.insert(distinct[i], local.value(i));
        choose_updates(names, listed, stamps);
    });
}

void StartupSequence::choose_updates(const QStringList& names, const QList<int>& listed,
                                     const QHash<QString, int>& local)
{
    QStringList unknown = stored_unknown_catalogues();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        // A repeated name is fetched once. If its first row was not newer, a later row can still
        // add it: with a local timestamp of 5, rows of 5 and 7 skip the first and take the second.
        if (update_list_.contains(name))
            continue;
        // Equal timestamps mean up to date.
        if (listed[i] <= local.value(name))
            continue;
        if (Catalogue::root_for(name).isEmpty() && !unknown.contains(name)) {
            // The limit counts stored catalogues and those accepted in this loop. With 7 stored
            // and two new ones listed, the first takes the eighth place and the second is skipped.
            // One that is already stored is still updated when the limit is reached.
            if (unknown.size() >= MAX_UNKNOWN_CATALOGUES) {
                trace(QStringLiteral("update_list: skipped unknown catalogue %1, %2 kept already")
                          .arg(name)
                          .arg(MAX_UNKNOWN_CATALOGUES));
                continue;
            }
            unknown << name;
        }
        update_list_ << name;
    }
    trace(QStringLiteral("update_list: ") + update_list_.join(u','));
    update_step();
}

QStringList StartupSequence::stored_unknown_catalogues() const
{
    QStringList names;
    const QDir xml(services_.files.storage.path(QStringLiteral("xml")));
    for (const QFileInfo& file : xml.entryInfoList({QStringLiteral("*.xml")}, QDir::Files)) {
        // A file counts as unknown when the catalogue code has no root for its name. The complete
        // base name drops just the last suffix, so "a.b.xml" gives "a.b".
        if (Catalogue::root_for(file.completeBaseName()).isEmpty())
            names << file.completeBaseName();
    }
    return names;
}

void StartupSequence::update_step()
{
    if (update_list_.isEmpty()) {
        finish();
        return;
    }
    if (update_time_left() == 0) {
        trace(QStringLiteral("start-up: out of time, keeping the local copies of ") + update_list_.join(u','));
        finish();
        return;
    }
    // Taken from the end, so a list of a, b, c is fetched as c, b, a. What stays in the list has
    // not been started, which the traces about kept local copies rely on.
    const QString name = update_list_.takeLast();
    const QString key = progress_key(name);
    if (!key.isEmpty() && update_msg_)
        update_msg_->show_update(Catalogue::text(services_.shell.current_xml(), key));
    trace(QStringLiteral("update: %1 at %2 ms").arg(name).arg(elapsed()));
    // Connected anew for every catalogue, because the handler carries the name it was made for.
    waiting_ << connect(&xml_updater_, &CheckXMLUpdate::xml_ready, this, [this, name] {
        for (const auto& c : waiting_)
            disconnect(c);
        waiting_.clear();
        trace(QStringLiteral("updated: %1 at %2 ms").arg(name).arg(elapsed()));
        if (xml_updater_.timed_out()) {
            trace(QStringLiteral("start-up: %1 took too long, keeping the local copies of %2")
                      .arg(name, update_list_.join(u',')));
            update_list_.clear();
            finish();
            return;
        }
        // The next step starts from a timer, so the updater's signal has returned before it is
        // given another request.
        update_tween_ = services_.clock.call_later(UPDATE_PAUSE_MS, [this] { update_step(); });
    });
    xml_updater_.loadLatestXML(address(QStringLiteral("xml/%1.xml").arg(name)), update_time_left());
}

void StartupSequence::close_update_box()
{
    // Cancelled before the test below; otherwise the delayed call could still come and hand the
    // shell a pointer that has been cleared.
    box_delay_.cancel();
    if (!update_msg_)
        return;
    update_msg_->hide_message();
    services_.shell.set_update_msg(nullptr);
    update_msg_->deleteLater();
    // deleteLater() leaves the pointer set until the event loop runs, so it is cleared by hand; a
    // second call then returns early.
    update_msg_.clear();
}

void StartupSequence::finish()
{
    // Set before the switch, so that code run by change_screen() already sees the sequence as
    // finished.
    finished_ = true;
    close_update_box();
    services_.shell.change_screen(ScreenConstants::SCREEN_INTRO);
    services_.stage.set_keep_awake(false);
}

void StartupSequence::teardown()
{
    for (const auto& c : waiting_)
        disconnect(c);
    waiting_.clear();
    connection_timer_.cancel();
    update_tween_.cancel();
    box_delay_.cancel();
    if (lang_msg_) {
        // Cut off first, so that nothing the box emits during cleanup() can restart the chain
        // through complete or run the detached handler as well.
        lang_msg_->disconnect(this);
        lang_msg_->cleanup();
        services_.shell.set_lang_msg(nullptr);
        lang_msg_->deleteLater();
        lang_msg_.clear();
    }
    if (update_msg_) {
        update_msg_->cleanup();
        services_.shell.set_update_msg(nullptr);
        update_msg_->deleteLater();
        update_msg_.clear();
    }
    // After finish() the stage has been released already, and its setting is no longer this
    // sequence's to change.
    if (!finished_)
        services_.stage.set_keep_awake(false);
    xml_updater_.disconnect(this);
    xml_updater_.cleanUp();
}
