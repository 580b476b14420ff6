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

// Adds to a language catalogue each text of `from` (the bundle's copy) that it lacks: the keys
// the app reads but does not require (the controls' accessible names, the sign-in's wait
// lines), which a copy stored before they were added does not have. Returns how many.
int add_missing_texts(QDomDocument& doc, const QDomDocument& from);

// Whether a copy of the catalogue `name` that came from outside the bundle may be used: a known
// name needs its root, a language catalogue every key. On refusal *why says what is wrong.
bool usable(const QString& name, const QDomDocument& doc, QString* why = nullptr);

} // namespace Catalogue
