#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

// Helpers of the picture cache; the classes are in check_img_update.h.

// Where a picture address lives in the cache: its last two path segments ("img/game_pond.png"),
// each a plain file name. "" when the address cannot name a safe cache path (fewer than two
// segments; an empty, "." or ".." segment; a separator, NUL or other control character, also
// percent-encoded: each segment is decoded once and then checked).
QString cache_path_for(const QString& address);

// An address the cache may download: http or https with a host. Other schemes (file:, qrc:,
// data:) would read local files and are never fetched.
bool is_download_address(const QUrl& address);

// A local file URL ("file:///...") for a relative path, looked up in storage then bundle;
// empty when neither has it.
struct Files;
QUrl local_picture_url(const Files& files, const QString& relative);

// Decodes a whole picture file: JPEG or PNG by its content, nothing else (an SVG, GIF or any
// other format is refused, as the catalogues name none and an SVG can reach outside itself).
// A null image (with *error set) when it is of another format, when QImageReader cannot read
// it, or when a JPEG lacks its end marker or a PNG its IEND chunk (a truncated file, which the
// decoders would otherwise fill in with grey).
QImage decode_picture(const QByteArray& bytes, QString* error = nullptr);
// The size from a picture's header, after the same checks (format, whole file, the decoder's
// memory limit); invalid (with *error set) when decode_picture would refuse it early.
QSize picture_size(const QByteArray& bytes, QString* error = nullptr);
