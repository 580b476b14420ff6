/*
 * Works on content server addresses as plain text, with no state of its own. A base must first
 * pass base_url_problem; relative_under then cuts it off an address by exact character match, and
 * picture_base goes the other way, deriving a base from a picture's address and putting it through
 * the same check.
 */
#include "addresses.h"

#include "content_tree.h"

#include <QUrl>

QString base_url_problem(const QString& url)
{
    for (const QChar c : url) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || QStringLiteral("\"'<>&\\`{}|^").contains(c))
            return QStringLiteral("has a character that is not allowed here ('%1')").arg(c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c));
    }
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return QStringLiteral("is not a valid address");
    if (parsed.scheme() != u"http" && parsed.scheme() != u"https")
        return QStringLiteral("is not an http or https address");
    if (parsed.host().isEmpty())
        return QStringLiteral("has no host");
    if (!parsed.userInfo().isEmpty() || parsed.hasQuery() || parsed.hasFragment())
        return QStringLiteral("may not have a user, query or fragment");
    if (!url.endsWith(u'/') || !parsed.path().endsWith(u'/'))
        return QStringLiteral("must end in /");
    return {};
}

QString relative_under(const QString& address, const QString& base, QString* problem)
{
    problem->clear();
    // The match falls on a segment boundary only because a base ends in "/"; an empty base would
    // be a prefix of every address. An empty result with *problem empty means "not under base".
    if (base.isEmpty() || !address.startsWith(base))
        return {};
    const QString rest = address.mid(base.size());
    if (rest.contains(u'?') || rest.contains(u'#')) {
        *problem = QStringLiteral("has a query or fragment");
        return {};
    }
    QStringList segments;
    for (const QString& raw : rest.split(u'/')) {
        // Decoding after the split keeps an escaped slash inside its segment: "a%2Fb" is one raw
        // segment but two once joined, and the count below refuses it.
        const QString decoded = QUrl::fromPercentEncoding(raw.toUtf8());
        segments << decoded;
    }
    const QString relative = segments.join(u'/');
    if (!is_plain_relative(relative) || relative.split(u'/').size() != rest.split(u'/').size()) {
        *problem = QStringLiteral("names no plain file under the content server (a path with \".\", \"..\", "
                                  "an empty segment, a separator or a control character in it)");
        return {};
    }
    return relative;
}

QString picture_base(const QString& address)
{
    const qsizetype last = address.lastIndexOf(u'/');
    if (last <= 0)
        return {};
    // For ".../img/sea.jpg" this finds the slash before "img". Position -1 would mean the last
    // character to lastIndexOf, hence the guard on `last` above.
    const qsizetype folder = address.lastIndexOf(u'/', last - 1);
    if (folder < 0 || address.left(folder).endsWith(u'/'))
        return {};
    const QString base = address.left(folder + 1);
    return base_url_problem(base).isEmpty() ? base : QString();
}

QString rewritten(const QString& text, const QString& from, const QString& to)
{
    QString out = text;
    out.replace(from, to);
    return out;
}
