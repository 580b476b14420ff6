#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

// Reading the catalogue formats: keys, timestamp and season anywhere in the document by
// name, rows anywhere in document order, fields as direct children. A missing element or
// attribute reads as "", an unreadable number as 0.
namespace Catalogue {

int to_int(const QString& text);

// Text of the first element of that name anywhere in the document.
QString text(const QDomDocument& doc, const QString& key);
int number(const QDomDocument& doc, const QString& key);
inline int timestamp(const QDomDocument& doc) { return number(doc, QStringLiteral("timestamp")); }
inline int season(const QDomDocument& doc) { return number(doc, QStringLiteral("season")); }

// Every element of that name anywhere in the document (or under an element), in document order.
QList<QDomElement> rows(const QDomDocument& doc, const QString& name);
QList<QDomElement> rows(const QDomElement& parent, const QString& name);
// Direct children of that name, in order.
QList<QDomElement> children(const QDomElement& parent, const QString& name);

// Text of the first direct child of that name.
QString field(const QDomElement& row, const QString& name);
QString attribute(const QDomElement& row, const QString& name);

// The root element a catalogue of that name must have; "" for a name not known.
QString root_for(const QString& name);

// A plain catalogue name: letters, digits, "-" and "_" only, not empty.
bool is_plain_name(const QString& name);

// Parses UTF-8 XML; an empty document when it does not parse.
QDomDocument parse(const QByteArray& bytes, QString* error = nullptr);

// The document as UTF-8 XML: elements, attributes and texts only (no declaration, comments,
// processing instructions or formatting; CDATA stored as escaped text). Empty when the
// document holds text that is not Unicode and so cannot be written.
QByteArray serialise(const QDomDocument& doc);

} // namespace Catalogue
