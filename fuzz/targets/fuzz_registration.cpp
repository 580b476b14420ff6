// The community site's registration form, posted to the server's own route. Input: a flags
// byte (bit 0: the Welsh page; bits 1-2: no Origin, this site's, another site's, or a
// cross-site fetch; bit 3: ten accounts already made from the address this hour), then the
// URL-encoded form (username, password, password2).
//  - The answer is the notice the form earns, in that order: another site's post refused (403),
//    too many accounts (429), passwords that differ (400), a name or password that breaks the
//    rules (400); the page is HTML of the notice's status with its security headers.
//  - The page is its template with the typed name in its places, escaped (a name that is not
//    one line of text, or past 256 bytes, is not shown again), and never a password.
// A form that would make an account is not posted (an argon2id hash per input would hold the
// run to a few inputs a second): its pages, welcome and name taken, are checked directly. The
// site keeps its limits in an SQLite store over the run; each input posts from an address of
// its own.
#include "community/accounts.h"
#include "community/community_site.h"
#include "community/pages.h"
#include "fuzz_support.h"
#include "http.h"
#include "store/database.h"
#include "text.h"
#include "work_pool.h"

#include <memory>
#include <string>

namespace {

using pib::community::Language;
using pib::community::Notice;

const std::string HOST = "127.0.0.1:8765";

QString shown(const std::string& text)
{
    return QString::fromLatin1(QByteArray::fromStdString(text).toPercentEncoding("=&"));
}

std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The page for a notice is its template (the page of a placeholder name) with the name, escaped,
// in the placeholder's places: the name can add no markup and no other text.
void check_page(Language language, Notice notice, const std::string& name, const std::string& page)
{
    static const std::string PLACEHOLDER = "\x01";
    const std::string base = pib::community::registration_page(language, notice, PLACEHOLDER);
    FUZZ_CHECK(page == replace_all(base, PLACEHOLDER, pib::markup_escape(name)), shown(name));
    const std::string escaped = pib::markup_escape(name);
    FUZZ_CHECK(escaped.find_first_of("<>\"'") == std::string::npos, shown(escaped));
}

int status_of(Notice notice)
{
    switch (notice) {
    case Notice::Refused:
        return 403;
    case Notice::TooMany:
        return 429;
    default:
        return 400;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    static const std::filesystem::path state = fuzz::scratch_dir(QStringLiteral("registration")).toStdString();
    if (size == 0)
        return 0;
    const unsigned flags = data[0];
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Language language = flags & 1 ? Language::Welsh : Language::English;

    struct Site {
        std::unique_ptr<pib::store::Database> db;
        std::shared_ptr<pib::WorkPool> pool = std::make_shared<pib::WorkPool>(1, 1);
        std::unique_ptr<pib::community::CommunitySite> site;
        pib::Router router;
    };
    static Site* site = [] {
        auto* made = new Site;
        pib::store::DatabaseOptions options;
        options.sqlite_file = state / "state.sqlite";
        std::string error;
        made->db = pib::store::Database::open(options, error);
        FUZZ_CHECK(made->db, QString::fromStdString(error));
        made->site = std::make_unique<pib::community::CommunitySite>(pib::community::CommunityOptions{},
                                                                     *made->db, made->pool);
        made->site->register_routes(made->router);
        return made;
    }();
    pib::Router& router = site->router;
    // An address of its own for each input: its limit on new accounts starts full.
    static unsigned long inputs = 0;
    const std::string address = "fuzz-" + std::to_string(++inputs);
    const std::string path = "/community/" + std::string(pib::community::registration_path(language));
    const pib::Route* route = router.find("POST", path);
    FUZZ_CHECK(route);

    pib::Request req;
    req.method = "POST";
    req.path = req.target = path;
    req.remote_addr = address;
    req.headers = {{"Host", HOST}, {"Content-Type", "application/x-www-form-urlencoded"}};
    const unsigned origin = (flags >> 1) & 3;
    if (origin == 1)
        req.headers.emplace_back("Origin", "http://" + HOST);
    else if (origin == 2)
        req.headers.emplace_back("Origin", "http://" + HOST + ".example");
    else if (origin == 3)
        req.headers.emplace_back("Sec-Fetch-Site", "cross-site");
    // Every answer checked here comes before any hashing: the store's stage (the count), run
    // here, hands nothing on to the hashing pool.
    auto post = [&](const std::string& form) {
        pib::Request r = req;
        if (form.size() > route->max_body)
            r.body_too_large = true;
        else
            r.body = form;
        pib::Response res;
        const pib::Deferred rest = route->staged(r, res);
        if (rest.run)
            FUZZ_CHECK(!rest.run(res).run, shown(form));
        return res;
    };
    const bool many = flags & 8;
    if (many) {
        for (int i = 0; i < int(pib::community::registrations_per_hour); ++i)
            post("username=ab&password=123456&password2=654321");
    }

    pib::FormFields fields = pib::parse_form(body);
    const std::string name = fields["username"], password = fields["password"];
    const bool same_site = origin < 2;
    Notice expected = Notice::None;
    if (!same_site)
        expected = Notice::Refused;
    else if (many)
        expected = Notice::TooMany;
    else if (password != fields["password2"])
        expected = Notice::Mismatch;
    else if (!pib::community::AccountStore::is_valid_name(name))
        expected = Notice::BadName;
    else if (!pib::community::AccountStore::is_valid_password(password))
        expected = Notice::BadPassword;
    const std::string again = pib::is_single_line_text(name) && name.size() <= 256 ? name : std::string();

    if (body.size() > route->max_body) {
        const pib::Response res = post(body);
        FUZZ_CHECK(res.status == 413);
        return 0;
    }
    if (expected == Notice::None) {
        // Would make an account: the welcome and the taken name, as they would be shown.
        for (const Notice notice : {Notice::Welcome, Notice::Taken, Notice::Failed})
            check_page(language, notice, again, pib::community::registration_page(language, notice, again));
        return 0;
    }
    const pib::Response res = post(body);
    FUZZ_CHECK(res.status == status_of(expected), QStringLiteral("%1: ").arg(res.status) + shown(body));
    FUZZ_CHECK(res.content_type == "text/html; charset=utf-8");
    for (const char* header : {"Content-Security-Policy", "X-Content-Type-Options", "Cache-Control"})
        FUZZ_CHECK(res.has_header(header), QString::fromLatin1(header));
    check_page(language, expected, again, res.body);
    return 0;
}
