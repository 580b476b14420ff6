/*
 * Picks between the local copy of a catalogue and the server's, and hands back the one to use. The
 * local copy comes from storage or, failing that, the bundle; a server reply has to pass a chain
 * of checks and be written to storage before it replaces that copy. A load goes from the fetch
 * callback to a worker thread, which calls only static functions on copied inputs, and returns to
 * the owner's thread with a result and trace lines. A generation counter, read when the work
 * starts and compared when it ends, drops results that a later load or a cleanup has overtaken.
 */
#include "core/catalogue/check_xml_update.h"

#include "core/catalogue/catalogue.h"
#include "core/catalogue/language_keys.h"
#include "core/check_connection.h"
#include "core/diagnostics.h"
#include "platform/http.h"

#include <QFileInfo>

CheckXMLUpdate::CheckXMLUpdate(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

// An address made of the base followed by "xml/a.xml" gives "xml/a.xml"; one that does not contain
// the base comes back unchanged. The same relative path serves as the key in both storage and the
// bundle.
QString CheckXMLUpdate::relative_path(const QString& address) const
{
    QString relative = address;
    const QString base = services_.kelpo_link.toString();
    // An empty base would match at position 0, so it is treated as not found.
    const int at = base.isEmpty() ? -1 : relative.indexOf(base);
    if (at >= 0)
        relative.remove(at, base.size());
    return relative;
}

// Static, and reports through notes instead of tracing, so that the worker can call it as well as
// quickLoadXML. A file absent from both places gives an empty document without a note.
QDomDocument CheckXMLUpdate::local_copy(const Files& files, const QString& relative, QStringList* notes)
{
    QByteArray bytes;
    QString error;
    // A stored copy that does not parse (too deep, say) or lacks what the app needs gives way
    // to the bundle's.
    const QString name = QFileInfo(relative).completeBaseName();
    if (files.storage.read(relative, &bytes)) {
        QDomDocument doc = Catalogue::parse(bytes, &error, notes);
        // Clearing the document sends a copy that parses but is refused down the same path as one
        // that does not parse; error then holds the reason for the note below.
        if (!doc.isNull() && !Catalogue::usable(name, doc, &error))
            doc.clear();
        if (!doc.isNull()) {
            // Texts the app gained after this copy was stored come from the bundle's copy.
            QByteArray bundled;
            // Only language catalogues are topped up. A bundled copy that does not parse has no
            // root, so nothing is added and the stored copy is still returned.
            if (Catalogue::root_for(name) == u"language" && files.bundle.read(relative, &bundled))
                Catalogue::add_missing_texts(doc, Catalogue::parse(bundled));
            return doc;
        }
        *notes << QStringLiteral("stored catalogue not used %1: %2").arg(relative, error);
    }
    if (!files.bundle.read(relative, &bytes))
        return {};
    // The bundle is the last resort, so its copy only has to parse: usable() is not asked, and a
    // failure here leaves the caller with an empty document.
    QDomDocument doc = Catalogue::parse(bytes, &error, notes);
    if (doc.isNull())
        *notes << QStringLiteral("unreadable local catalogue %1: %2").arg(relative, error);
    return doc;
}

QDomDocument CheckXMLUpdate::quickLoadXML(const QString& address)
{
    QStringList notes;
    QDomDocument doc = local_copy(services_.files, relative_path(address), &notes);
    trace(notes);
    return doc;
}

void CheckXMLUpdate::cleanUp()
{
    // Cancelling deals with the request only. Work already handed to the worker runs on, and its
    // result is discarded by the generation check.
    fetch_.cancel();
    ++generation_; // nor does a result being made on the worker
}

void CheckXMLUpdate::loadLatestXML(const QString& address, int deadline_ms)
{
    timed_out_ = false;
    ++generation_; // a result still being made for an earlier load is dropped
    trace(QStringLiteral("[loadLatestXML]: ") + address);
    address_ = address;
    relative_ = relative_path(address);

    if (!services_.connection.available()) {
        // Going through the worker even when offline keeps xml_ready asynchronous, so a caller
        // never gets it from inside this call.
        settle(false, {});
        return;
    }
    fetch_ = services_.http.get(
        QUrl(address), [this](const HttpResult& r) { on_fetched(r); }, 0, services_.max_bytes, deadline_ms);
}

void CheckXMLUpdate::on_fetched(const HttpResult& result)
{
    if (!result.ok()) {
        // Set before settle() so that timed_out() is already right when xml_ready arrives. A
        // failed fetch still ends in a result, namely the local copy.
        timed_out_ = result.timed_out;
        trace(QStringLiteral("catalogue fetch failed %1: %2").arg(address_, result.error));
        settle(false, {});
        return;
    }
    settle(true, result.body);
}

// The local copy is read, a reply parsed and a newer copy stored off the UI thread (a reply of
// megabytes takes long to parse, a write long to reach the disk), with copies of what it needs.
void CheckXMLUpdate::settle(bool fetched, const QByteArray& body)
{
    const int generation = generation_;
    // The work captures values and no `this`: the files, path and body are copies, so a later load
    // can change the members while it runs. Only the second callback touches the object.
    worker_.run([files = services_.files, relative = relative_, fetched,
                 body] { return update(files, relative, fetched, body); },
                [this, generation](const Outcome& outcome) {
                    if (generation != generation_)
                        return;
                    trace(outcome.notes);
                    finish(outcome.result);
                });
}

void CheckXMLUpdate::local_timestamps(const QStringList& relatives, std::function<void(const QList<int>&)> done)
{
    // Read but not raised, so this request leaves a running load valid, while a load started
    // afterwards makes this one stale and `done` is then not called.
    const int generation = generation_;
    struct Stamps {
        QList<int> stamps;
        QStringList notes;
    };
    worker_.run(
        [files = services_.files, relatives] {
            Stamps out;
            // Stamps are appended in the order of the paths, one for each, so `done` can match
            // them by index.
            for (const QString& relative : relatives)
                out.stamps << Catalogue::timestamp(local_copy(files, relative, &out.notes));
            return out;
        },
        [this, generation, done = std::move(done)](const Stamps& stamps) {
            if (generation != generation_)
                return;
            trace(stamps.notes);
            done(stamps.stamps);
        });
}

CheckXMLUpdate::Outcome CheckXMLUpdate::update(const Files& files, const QString& relative, bool fetched,
                                               const QByteArray& body)
{
    Outcome out;
    const QDomDocument local = local_copy(files, relative, &out.notes);
    // The local copy is the answer from the start, so each early return below falls back to it.
    out.result = local;
    if (!fetched)
        return out;
    const Judged judged =
        judge_reply(relative, Catalogue::timestamp(local), local.documentElement().tagName(), body);
    out.notes << judged.notes;
    if (judged.stored.isEmpty())
        return out;
    QString error;
    // The write comes before the result is switched: if it fails, the app goes on with the copy
    // that storage or the bundle will also give next time.
    if (!files.storage.write(relative, judged.stored, &error)) {
        out.notes << QStringLiteral("[FileArea write] ") + error
                  << QStringLiteral("catalogue not stored, keeping the local copy: ") + relative;
        return out;
    }
    out.result = judged.server_copy;
    return out;
}

CheckXMLUpdate::Judged CheckXMLUpdate::judge_reply(const QString& relative, int local_timestamp,
                                                   const QString& local_root, const QByteArray& body)
{
    Judged out;
    QString error;
    const QDomDocument server_copy = Catalogue::parse(body, &error, &out.notes);
    if (server_copy.isNull()) {
        out.notes << QStringLiteral("catalogue fetch unreadable %1: %2").arg(relative, error);
        return out;
    }
    // A document of another kind never replaces a catalogue.
    const QString name = QFileInfo(relative).completeBaseName();
    // A known name dictates the root. For an unknown one the local copy's root does, and with no
    // local copy either, the expected root is empty and any root passes.
    const QString expected_root = Catalogue::root_for(name).isEmpty() ? local_root : Catalogue::root_for(name);
    const QString root = server_copy.documentElement().tagName();
    if (!expected_root.isEmpty() && root != expected_root) {
        out.notes << QStringLiteral("catalogue fetch has root <%1>, not <%2>: %3").arg(root, expected_root, relative);
        return out;
    }
    // With a local stamp of 120, a reply stamped 120 stops here and 121 goes on. A missing stamp
    // reads as 0, so a reply without one is not taken even when there is no local copy (0 <= 0).
    // This ordinary case leaves no note.
    if (Catalogue::timestamp(server_copy) <= local_timestamp)
        return out;
    if (!Catalogue::usable(name, server_copy, &error)) {
        out.notes << QStringLiteral("catalogue fetch not taken %1: %2").arg(relative, error);
        return out;
    }
    // Both fields are filled only after every check has passed; callers test `stored` alone to
    // learn whether the reply was taken.
    out.stored = Catalogue::serialise(server_copy);
    if (out.stored.isEmpty()) {
        out.notes << QStringLiteral("catalogue fetch holds text that cannot be stored: ") + relative;
        return out;
    }
    out.server_copy = server_copy;
    return out;
}

QDomDocument CheckXMLUpdate::store(const FileArea& storage, const QString& relative, const QDomDocument& local,
                                   const Judged& judged)
{
    if (judged.stored.isEmpty())
        return local;
    if (!storage.write(relative, judged.stored)) {
        trace(QStringLiteral("catalogue not stored, keeping the local copy: ") + relative);
        return local;
    }
    return judged.server_copy;
}

// Does the judging and storing of update() in one blocking call, with a local copy the caller
// already holds, and traces the notes directly.
QDomDocument CheckXMLUpdate::take_reply(const FileArea& storage, const QString& relative, const QDomDocument& local,
                                        const QByteArray& body)
{
    const Judged judged =
        judge_reply(relative, Catalogue::timestamp(local), local.documentElement().tagName(), body);
    trace(judged.notes);
    return store(storage, relative, local, judged);
}

void CheckXMLUpdate::finish(const QDomDocument& result)
{
    // Assigned before the signal so that a slot reading latest_xml sees this load's document,
    // which is empty when no copy could be read.
    latest_xml = result;
    emit xml_ready();
}
