#pragma once

#include <QString>

// Addresses on the content server. A base address is http or https, has a host and a path that
// ends in "/", and no user, query or fragment; its characters are plain (none of the quotes,
// angle brackets, "&", backslash, spaces or controls), so that it can stand in XML as it is.

// Empty when `url` can serve as a base address; otherwise what is wrong with it.
QString base_url_problem(const QString& url);

// The relative path an address names under `base` ("img/vid_sea.jpg" for base + that), with
// each segment percent-decoded once; "" when the address is not under base. *problem is set
// when it is under base but names no plain file: a query or fragment, an empty, "." or ".."
// segment, or one that decodes to a separator or control character.
QString relative_under(const QString& address, const QString& base, QString* problem);

// The base an address of a picture implies: the address less its last two path segments (a
// picture's folder and name, its place in the bundle and the picture cache). "" when it has
// fewer.
QString picture_base(const QString& address);

// `text` with every occurrence of `from` replaced by `to`.
QString rewritten(const QString& text, const QString& from, const QString& to);
