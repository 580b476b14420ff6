// Analytics hits through the content server's own routes, on an SQLite store kept over the run
// and holding the last few hits (the test deletes older ones). Input: a query string --8<-- a
// body, posted to /analytics/collect and then used as the query of GET /analytics/views; or
// after a first byte 0x01 a view name --8<-- a tracking id, sent as the app's analytics client
// sends them.
//  - A hit is answered 204 and kept exactly (its fields, body before query, as JSON members;
//    bytes that are not UTF-8 as U+FFFD), or refused (400 without fields, 413 past 512 bytes)
//    and not kept; the count of hits (and of the day's views) is the hits kept.
//  - A page is 400 for a page or limit that is not a whole number in range, else a JSON array
//    of objects of string members, with the count kept and a link to a next page exactly when
//    one holds hits.
//  - A view the app sends is kept as the fields it sent.
#include "analytics.h"
#include "fuzz_support.h"
#include "http.h"
#include "platform/http.h"
#include "store/database.h"
#include "text.h"
#include "work_pool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <limits>
#include <optional>
#include <string>

namespace {

// Hits kept at the start of an input; older ones are deleted.
constexpr long long KEPT = 8;

struct Server {
    std::unique_ptr<pib::store::Database> db;
    std::unique_ptr<pib::AnalyticsStore> store;
    std::shared_ptr<pib::WorkPool> pool = std::make_shared<pib::WorkPool>(1, 1);
    pib::Router router;
    Server()
    {
        pib::store::DatabaseOptions options;
        options.sqlite_file = fuzz::scratch_dir(QStringLiteral("analytics")).toStdString() + "/state.sqlite";
        std::string error;
        db = pib::store::Database::open(options, error);
        FUZZ_CHECK(db, QString::fromStdString(error));
        store = std::make_unique<pib::AnalyticsStore>(*db);
        pib::register_analytics_routes(router, *store, pool);
    }
    // Keeps the last KEPT hits, with the day's counts theirs.
    void trim()
    {
        db->transact(pib::store::Database::Mode::Write, [](pib::store::Connection& c) {
            c.exec("DELETE FROM hits WHERE id <= (SELECT COALESCE(MAX(id), 0) FROM hits) - $1", {KEPT});
            c.exec("DELETE FROM view_counts");
            c.exec("INSERT INTO view_counts (day, view, shard, hits)"
                   " SELECT day, view, 0, COUNT(*) FROM hits GROUP BY day, view");
        });
    }
};

Server& server()
{
    static Server s;
    return s;
}

QString shown(const std::string& text)
{
    return QString::fromLatin1(QByteArray::fromStdString(text).toPercentEncoding("=&"));
}

bool is_utf8(const std::string& text)
{
    return pib::for_each_code_point(text, [](char32_t) { return true; });
}

pib::Response call(const char* method, const char* path, const std::string& query, const std::string& body)
{
    pib::Request req;
    req.method = method;
    req.path = path;
    req.target = std::string(path) + (query.empty() ? "" : "?" + query);
    req.params = pib::parse_query(query);
    req.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    req.remote_addr = "127.0.0.1";
    const pib::Route* route = server().router.find(method, path);
    FUZZ_CHECK(route);
    // As the connection does: a body past the route's limit is not read.
    if (body.size() > route->max_body && route->max_body > 0)
        req.body_too_large = true;
    else
        req.body = body;
    // The route's stages, run here one after another.
    pib::Response res;
    for (pib::Deferred stage = route->staged(req, res); stage.run;)
        stage = stage.run(res);
    return res;
}

// Every hit kept, oldest first, as the views page them; checks that the count is theirs.
QJsonArray kept()
{
    pib::AnalyticsStore& store = *server().store;
    const pib::ViewsPage all = store.page(1, pib::max_views_page);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(all.json), &error);
    FUZZ_CHECK(doc.isArray(), error.errorString() + u' ' + shown(all.json.substr(0, 300)));
    const QJsonArray hits = doc.array();
    FUZZ_CHECK(std::size_t(hits.size()) == store.size() && all.total == store.size() && !all.more);
    for (const auto& hit : hits) {
        FUZZ_CHECK(hit.isObject());
        for (const auto& value : hit.toObject())
            FUZZ_CHECK(value.isString());
    }
    return hits;
}

void post(const std::string& query, const std::string& body)
{
    const std::size_t before = server().store->size();
    const pib::Response res = call("POST", "/analytics/collect", query, body);

    // The hit as the route makes it: the body's fields, then those of the query it lacks.
    pib::FormFields hit = pib::parse_form(body);
    for (const auto& [name, value] : pib::parse_query(query)) {
        if (!name.empty())
            hit.emplace(name, value);
    }
    int expected = 204;
    if (body.size() > pib::max_analytics_body)
        expected = 413;
    else if (hit.empty())
        expected = 400;
    else if (pib::field_bytes(hit) > pib::max_analytics_body)
        expected = 413;
    FUZZ_CHECK(res.status == expected, QStringLiteral("%1, not %2: ").arg(res.status).arg(expected) + shown(query + "|" + body));

    const QJsonArray hits = kept();
    if (res.status != 204) {
        FUZZ_CHECK(std::size_t(hits.size()) == before);
        return;
    }
    FUZZ_CHECK(!hits.isEmpty());
    const QJsonObject last = hits.last().toObject();
    FUZZ_CHECK(std::size_t(last.size()) <= hit.size());
    bool text = true;
    for (const auto& [name, value] : hit)
        text = text && is_utf8(name) && is_utf8(value);
    if (!text)
        return;
    FUZZ_CHECK(std::size_t(last.size()) == hit.size());
    for (const auto& [name, value] : hit) {
        const QString key = QString::fromStdString(name);
        FUZZ_CHECK(last.value(key).toString() == QString::fromStdString(value), key + u' ' + shown(value));
    }
}

void views(const std::string& query)
{
    const auto params = pib::parse_query(query);
    auto param = [&params](const char* name, std::size_t fallback, std::size_t max) -> std::optional<std::size_t> {
        const auto found = params.lower_bound(name);
        if (found == params.end() || found->first != name)
            return fallback;
        return pib::parse_count(found->second, max);
    };
    const auto page = param("page", 1, std::numeric_limits<std::size_t>::max());
    const auto limit = param("limit", pib::default_views_page, pib::max_views_page);
    const pib::Response res = call("GET", "/analytics/views", query, {});
    if (!page || !limit) {
        FUZZ_CHECK(res.status == 400, shown(query));
        return;
    }
    FUZZ_CHECK(res.status == 200, shown(query));
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(res.body));
    FUZZ_CHECK(doc.isArray(), shown(res.body.substr(0, 300)));
    const std::size_t total = server().store->size();
    FUZZ_CHECK(res.get_header_value("X-Total-Count") == std::to_string(total));
    // Page P of N: the hits from (P - 1) * N on, at most N.
    const std::size_t pages = (total + *limit - 1) / *limit;
    const std::size_t first = *page - 1 < pages ? (*page - 1) * *limit : total;
    const std::size_t shown_hits = std::min(*limit, total - first);
    FUZZ_CHECK(std::size_t(doc.array().size()) == shown_hits, shown(query));
    FUZZ_CHECK(res.has_header("Link") == (first + shown_hits < total), shown(query));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    server().trim();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    if (size > 0 && data[0] == 1) {
        // The app's client: the view name, the tracking id and a time, form-encoded.
        const QList<QByteArray> parts = fuzz::split(input.mid(1), 2);
        const QString view = QString::fromUtf8(parts[0]), id = QString::fromUtf8(parts[1]);
        const FormFields fields = {{QStringLiteral("v"), view},
                                   {QStringLiteral("tid"), id},
                                   {QStringLiteral("t"), QStringLiteral("1700000000000")}};
        const std::string body = Http::encode_form(fields).toStdString();
        post({}, body);
        const pib::FormFields received = pib::parse_form(body);
        if (body.size() <= pib::max_analytics_body && received.size() == 3) {
            const QJsonObject last = kept().last().toObject();
            FUZZ_CHECK(last.value("v").toString() == view && last.value("tid").toString() == id
                           && last.value("t").toString() == u"1700000000000",
                       shown(body));
        }
        return 0;
    }
    const QList<QByteArray> parts = fuzz::split(input, 2);
    post(parts[0].toStdString(), parts[1].toStdString());
    views(parts[0].toStdString());
    return 0;
}
