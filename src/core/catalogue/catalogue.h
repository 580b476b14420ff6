#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QSize>
#include <QString>
#include <QVariantMap>

// Reading the catalogue formats: keys, timestamp and season anywhere in the document by
// name, rows anywhere in document order, fields as direct children. A missing element or
// attribute reads as "", an unreadable number as 0.
namespace Catalogue {

int to_int(const QString& text);

// Text of the first element of that name anywhere in the document.
QString text(const QDomDocument& doc, const QString& key);
// Every text under the root, by its element's name (the first of a name counts).
QVariantMap texts(const QDomDocument& doc);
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

// The largest catalogue the app takes from a server, in bytes (a bigger reply is ignored).
constexpr qint64 MAX_BYTES = 4 * 1024 * 1024;

// The sizes the screens show catalogue pictures at: a list scales each thumbnail to fill its
// slot; the home screen shows a promo banner unscaled from its top-left corner.
constexpr QSize THUMBNAIL_SIZE{240, 180};
constexpr QSize PROMO_PICTURE_SIZE{640, 300};

// Elements nest at most this deep in any catalogue (videos > show > video > video_desc is 4;
// the rest is room for wrappers). A deeper document is refused while it is read.
constexpr int MAX_DEPTH = 8;

// Rows a catalogue of that root keeps at most, in document order: what its screen can show.
struct RowLimit {
    QString row; // "*": the root's child elements (the language catalogue's keys)
    int max;
};
QList<RowLimit> row_limits(const QString& root);

// Parses UTF-8 XML; an empty document when it does not parse or nests deeper than MAX_DEPTH.
// Rows past their limit are dropped, with one note per row name; without `notes` the notes are
// traced at once (a worker thread collects them for its owner to trace). *error_line is the
// line of the fault (0 when it has none).
QDomDocument parse(const QByteArray& bytes, QString* error = nullptr, QStringList* notes = nullptr,
                   int* error_line = nullptr);

// The document as UTF-8 XML: elements, attributes and texts only (no declaration, comments,
// processing instructions or formatting; CDATA stored as escaped text). Empty when the
// document holds text that is not Unicode and so cannot be written.
QByteArray serialise(const QDomDocument& doc);

} // namespace Catalogue
