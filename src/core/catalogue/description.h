#pragma once

#include <QString>

namespace Catalogue {

// Longest description shown, in characters of text (the rest is cut off with "…").
constexpr int MAX_DESCRIPTION_CHARS = 2000;
// Most tags (<b>, </b>, <br/>) kept in one description; later ones are dropped.
constexpr int MAX_DESCRIPTION_TAGS = 200;

// A catalogue description (HTML text) as styled text that can pull nothing in: the markup the
// catalogues use, <b>…</b> and <br/>, is kept without attributes; every other tag is dropped
// (its text stays); the common named and numeric character references are read, and every
// "&", "<" and ">" of the text is written escaped. So no picture is fetched, no file opened and
// no link followed, whatever the catalogue says.
QString safe_description(const QString& html);

} // namespace Catalogue
