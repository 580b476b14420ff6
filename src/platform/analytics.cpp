/*
 * Posts each view as a small form to an http or https endpoint, and silently does nothing when the
 * endpoint is not such a URL. Replies are ignored; in_flight_ holds the handles of the posts.
 */
#include "platform/analytics.h"

#include "platform/clock.h"
#include "platform/http.h"

#include <QDateTime>
#include <algorithm>

HttpAnalytics::HttpAnalytics(Http& http, Clock& clock, QUrl endpoint) : http_(http), clock_(clock), endpoint_(std::move(endpoint)) {}

bool HttpAnalytics::supported() const
{
    return endpoint_.isValid() && !endpoint_.isEmpty() && (endpoint_.scheme() == u"http" || endpoint_.scheme() == u"https");
}

void HttpAnalytics::send_view(const QString& tracking_id, const QString& view, const QString& language)
{
    if (!supported())
        return;
    // Handles no longer pending are dropped here, before the next post, so the list does not grow
    // with every view sent.
    in_flight_.erase(std::remove_if(in_flight_.begin(), in_flight_.end(), [](const Handle& h) { return !h.pending(); }),
                     in_flight_.end());
    FormFields fields = {
        {QStringLiteral("v"), view},
        {QStringLiteral("tid"), tracking_id},
        {QStringLiteral("t"), QString::number(clock_.now_ms())},
    };
    if (!language.isEmpty())
        fields.push_back({QStringLiteral("lang"), language});
    in_flight_.push_back(http_.post_form(endpoint_, fields, [](const HttpResult&) {}));
}
