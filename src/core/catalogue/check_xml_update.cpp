#include "core/catalogue/check_xml_update.h"

#include "core/catalogue/catalogue.h"
#include "core/catalogue/language_keys.h"
#include "core/check_connection.h"
#include "core/diagnostics.h"
#include "platform/http.h"

#include <QFileInfo>

CheckXMLUpdate::CheckXMLUpdate(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

QString CheckXMLUpdate::relative_path(const QString& address) const
{
    QString relative = address;
    const QString base = services_.kelpo_link.toString();
    const int at = base.isEmpty() ? -1 : relative.indexOf(base);
    if (at >= 0)
        relative.remove(at, base.size());
    return relative;
}

QDomDocument CheckXMLUpdate::local_read(const QString& relative) const
{
    QStringList notes;
    QDomDocument doc = best_local(services_.files, relative, &notes);
    for (const QString& note : std::as_const(notes))
        trace(note);
    return doc;
}

QDomDocument CheckXMLUpdate::best_local(const Files& files, const QString& relative, QStringList* notes)
{
    QByteArray bytes;
    QString error;
    // A stored copy that does not parse (too deep, say) or lacks what the app needs gives way
    // to the bundle's.
    const QString name = QFileInfo(relative).completeBaseName();
    if (files.storage.read(relative, &bytes)) {
        QDomDocument doc = Catalogue::parse(bytes, &error);
        if (!doc.isNull() && !Catalogue::usable(name, doc, &error))
            doc.clear();
        if (!doc.isNull()) {
            // Texts the app gained after this copy was stored come from the bundle's copy.
            QByteArray bundled;
            if (Catalogue::root_for(name) == u"language" && files.bundle.read(relative, &bundled))
                Catalogue::add_missing_texts(doc, Catalogue::parse(bundled));
            return doc;
        }
        *notes << QStringLiteral("stored catalogue not used %1: %2").arg(relative, error);
    }
    if (!files.bundle.read(relative, &bytes))
        return {};
    QDomDocument doc = Catalogue::parse(bytes, &error);
    if (doc.isNull())
        *notes << QStringLiteral("unreadable local catalogue %1: %2").arg(relative, error);
    return doc;
}

QDomDocument CheckXMLUpdate::quickLoadXML(const QString& address)
{
    return local_read(relative_path(address));
}

void CheckXMLUpdate::cleanUp()
{
    local_copy_.clear();
}

void CheckXMLUpdate::loadLatestXML(const QString& address, int deadline_ms)
{
    timed_out_ = false;
    ++generation_; // a reply still being judged for an earlier load is dropped
    trace(QStringLiteral("[loadLatestXML]: ") + address);
    address_ = address;
    relative_ = relative_path(address);
    local_copy_ = local_read(relative_);

    if (!services_.connection.available()) {
        finish(local_copy_);
        return;
    }
    fetch_ = services_.http.get(
        QUrl(address), [this](const HttpResult& r) { on_fetched(r); }, 0, services_.max_bytes, deadline_ms);
}

void CheckXMLUpdate::on_fetched(const HttpResult& result)
{
    if (!result.ok()) {
        timed_out_ = result.timed_out;
        trace(QStringLiteral("catalogue fetch failed %1: %2").arg(address_, result.error));
        finish(local_copy_);
        return;
    }
    // Parsing a reply of megabytes takes long: off the UI thread, with copies of what it needs.
    const int generation = generation_;
    worker_.run([relative = relative_, stamp = Catalogue::timestamp(local_copy_),
                 root = local_copy_.documentElement().tagName(),
                 body = result.body] { return judge_reply(relative, stamp, root, body); },
                [this, generation](const Judged& judged) { on_judged(generation, judged); });
}

void CheckXMLUpdate::on_judged(int generation, const Judged& judged)
{
    if (generation != generation_)
        return;
    for (const QString& note : judged.notes)
        trace(note);
    finish(store(services_.files.storage, relative_, local_copy_, judged));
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
    const QString expected_root = Catalogue::root_for(name).isEmpty() ? local_root : Catalogue::root_for(name);
    const QString root = server_copy.documentElement().tagName();
    if (!expected_root.isEmpty() && root != expected_root) {
        out.notes << QStringLiteral("catalogue fetch has root <%1>, not <%2>: %3").arg(root, expected_root, relative);
        return out;
    }
    if (Catalogue::timestamp(server_copy) <= local_timestamp)
        return out;
    if (!Catalogue::usable(name, server_copy, &error)) {
        out.notes << QStringLiteral("catalogue fetch not taken %1: %2").arg(relative, error);
        return out;
    }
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

QDomDocument CheckXMLUpdate::take_reply(const FileArea& storage, const QString& relative, const QDomDocument& local,
                                        const QByteArray& body)
{
    const Judged judged =
        judge_reply(relative, Catalogue::timestamp(local), local.documentElement().tagName(), body);
    for (const QString& note : judged.notes)
        trace(note);
    return store(storage, relative, local, judged);
}

void CheckXMLUpdate::finish(const QDomDocument& result)
{
    latest_xml = result;
    emit xml_ready();
}
