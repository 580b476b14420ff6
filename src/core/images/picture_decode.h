#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The picture decoder of the cache, which the content tool shares: what the app would take.

// The largest picture the cache downloads, in bytes.
constexpr qint64 MAX_PICTURE_BYTES = 8 * 1024 * 1024;

// Decodes a whole picture file: JPEG or PNG by its content, nothing else (an SVG, GIF or any
// other format is refused, as the catalogues name none and an SVG can reach outside itself).
// A null image (with *error set) when it is of another format, when QImageReader cannot read
// it, or when a JPEG lacks its end marker or a PNG its IEND chunk (a truncated file, which the
// decoders would otherwise fill in with grey).
QImage decode_picture(const QByteArray& bytes, QString* error = nullptr);
// The size from a picture's header, after the same checks (format, whole file, the decoder's
// memory limit); invalid (with *error set) when decode_picture would refuse it early.
QSize picture_size(const QByteArray& bytes, QString* error = nullptr);
