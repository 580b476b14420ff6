/*
 * Builds a start-up that hands the shell its texts, applies them, then opens the intro screen, so
 * that screen's setup_text already has them.
 */
#include "shell/local_startup.h"

#include "core/diagnostics.h"
#include "core/screen_constants.h"

QDomDocument read_local_catalogue(const Files& files, const QString& relative)
{
    QByteArray bytes;
    // The bundle is tried when the storage read fails, not when the stored copy fails to parse.
    if (!files.storage.read(relative, &bytes) && !files.bundle.read(relative, &bytes))
        return {};
    QDomDocument doc;
    if (!doc.setContent(bytes)) {
        trace(QStringLiteral("unreadable catalogue: ") + relative);
        return {};
    }
    return doc;
}

Main::Startup local_startup(const Files& files)
{
    return [files](Main& shell) {
        shell.set_language_texts(read_local_catalogue(files, QStringLiteral("xml/language_en.xml")),
                                 read_local_catalogue(files, QStringLiteral("xml/language_cy.xml")));
        shell.update_lang();
        shell.change_screen(ScreenConstants::SCREEN_INTRO);
    };
}
