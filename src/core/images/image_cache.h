#pragma once

#include "core/images/picture_decode.h"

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
