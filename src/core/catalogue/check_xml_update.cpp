/*
 * Finds the best copy of a catalogue and publishes it in latest_xml. A load reads the local copy
 * first, then either finishes with it at once when offline or sends a request, whose reply runs
 * through on_fetched and take_reply to finish. The local copy read at the start is the answer on
 * every failure path, so a listener gets xml_ready whether or not the server helped. The address,
 * path and local copy are members that belong to one load at a time.
 */
#include "core/catalogue/check_xml_update.h"

#include "core/catalogue/catalogue.h"
#include "core/check_connection.h"
#include "core/diagnostics.h"
#include "platform/http.h"

#include <QFileInfo>

// Services holds references, so the files, the connection and the HTTP object must outlive this
// one.
CheckXMLUpdate::CheckXMLUpdate(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

// With the base in front, base + "xml/game_en.xml" gives "xml/game_en.xml". An address without the
// base comes back whole, and an empty base counts as not found.
QString CheckXMLUpdate::relative_path(const QString& address) const
{
    QString relative = address;
    const QString base = services_.kelpo_link.toString();
    const int at = base.isEmpty() ? -1 : relative.indexOf(base);
    if (at >= 0)
        relative.remove(at, base.size());
    return relative;
}

// The bundle is read only when storage gives no bytes. The null document returned on failure has
// timestamp 0, so a server copy of the right kind with a timestamp above 0 replaces it.
QDomDocument CheckXMLUpdate::local_read(const QString& relative) const
{
    QByteArray bytes;
    if (!services_.files.storage.read(relative, &bytes) && !services_.files.bundle.read(relative, &bytes))
        return {};
    QString error;
    QDomDocument doc = Catalogue::parse(bytes, &error);
    if (doc.isNull())
        trace(QStringLiteral("unreadable local catalogue %1: %2").arg(relative, error));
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

// Offline, xml_ready is emitted inside this call, so listeners must be connected before it.
void CheckXMLUpdate::loadLatestXML(const QString& address, int deadline_ms)
{
    timed_out_ = false;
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
        // Set before finish, because a slot on xml_ready may already ask timed_out().
        timed_out_ = result.timed_out;
        trace(QStringLiteral("catalogue fetch failed %1: %2").arg(address_, result.error));
        finish(local_copy_);
        return;
    }
    finish(take_reply(services_.files.storage, relative_, local_copy_, result.body));
}

QDomDocument CheckXMLUpdate::take_reply(const FileArea& storage, const QString& relative, const QDomDocument& local,
                                        const QByteArray& body)
{
    QString error;
    const QDomDocument server_copy = Catalogue::parse(body, &error);
    if (server_copy.isNull()) {
        trace(QStringLiteral("catalogue fetch unreadable %1: %2").arg(relative, error));
        return local;
    }
    // A document of another kind never replaces a catalogue.
    const QString name = QFileInfo(relative).completeBaseName();
    // For "xml/game_en.xml" the name is "game_en" and the root must be "games". If neither the
    // name nor a local copy tells the root, any root is accepted.
    QString expected_root = Catalogue::root_for(name);
    if (expected_root.isEmpty())
        expected_root = local.documentElement().tagName();
    const QString root = server_copy.documentElement().tagName();
    if (!expected_root.isEmpty() && root != expected_root) {
        trace(QStringLiteral("catalogue fetch has root <%1>, not <%2>: %3").arg(root, expected_root, relative));
        return local;
    }
    // An equal timestamp does not count as newer: with 120 on both sides the local copy stays and
    // nothing is written, while 121 from the server goes on to be stored. A missing timestamp
    // reads as 0.
    if (Catalogue::timestamp(server_copy) <= Catalogue::timestamp(local))
        return local;
    const QByteArray stored = Catalogue::serialise(server_copy);
    if (stored.isEmpty()) {
        trace(QStringLiteral("catalogue fetch holds text that cannot be stored: ") + relative);
        return local;
    }
    // The new copy is returned only once it is stored, so what the caller shows is also what the
    // next local read finds.
    if (!storage.write(relative, stored)) {
        trace(QStringLiteral("catalogue not stored, keeping the local copy: ") + relative);
        return local;
    }
    return server_copy;
}

// The result is in place before the signal, since slots read it from latest_xml.
void CheckXMLUpdate::finish(const QDomDocument& result)
{
    latest_xml = result;
    emit xml_ready();
}
