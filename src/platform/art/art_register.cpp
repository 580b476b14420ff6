// Compiled into every program and library that links pibcore (an interface source of it), so
// that ArtPicture is known to QML before any view that shows one loads, whoever builds the view.
#include "platform/art/art_picture.h"

#include <QCoreApplication>

static void register_art_picture()
{
    ArtPicture::register_type();
}
Q_COREAPP_STARTUP_FUNCTION(register_art_picture)
