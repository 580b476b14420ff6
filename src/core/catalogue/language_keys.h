#pragma once

#include <QDomDocument>
#include <QString>
#include <QStringList>

namespace Catalogue {

// Every element of the language catalogue that the app reads (season and the text keys of the
// start-up, the shell and every screen, box and form). A copy from the server or from storage
// that lacks any of them is not taken; the bundle's copy stands in.
const QStringList& language_keys();

// The keys of language_keys() that the document lacks, in list order.
QStringList missing_language_keys(const QDomDocument& doc);

// Whether a copy of the catalogue `name` that came from outside the bundle may be used: a known
// name needs its root, a language catalogue every key. On refusal *why says what is wrong.
bool usable(const QString& name, const QDomDocument& doc, QString* why = nullptr);

} // namespace Catalogue
