/*
 * Decides whether a catalogue copy from storage or the server is complete enough to use, and fills
 * gaps in a stored language catalogue. The key list is the measure: one walk over the document
 * collects its element names, and each listed key not among them counts as missing. A single
 * missing key refuses the whole copy, whereas texts outside the list can be merged in from another
 * document. Nothing here keeps state apart from the constant list.
 */
#include "core/catalogue/language_keys.h"

#include "core/catalogue/catalogue.h"

#include <QSet>

namespace Catalogue {

// Adding a key here makes every stored or served language catalogue without it unusable, so the
// bundle's copy must have it first. A text the app can do without is left to add_missing_texts().
const QStringList& language_keys()
{
    // Built on the first call and never changed afterwards. C++ makes that initialisation
    // thread-safe, which matters because the worker and the owner's thread can both get here.
    static const QStringList keys{
        // the seasonal background (shell)
        QStringLiteral("season"),
        // start-up
        QStringLiteral("update_title"), QStringLiteral("update_msg"), QStringLiteral("update_lang"),
        QStringLiteral("update_video"), QStringLiteral("update_story"), QStringLiteral("update_games"),
        QStringLiteral("update_promos"),
        // home
        QStringLiteral("lang_txt"), QStringLiteral("welcome_txt"), QStringLiteral("signin_btn"),
        QStringLiteral("signout_btn"),
        // lists, video screen, photo booth
        QStringLiteral("back_btn"), QStringLiteral("download_txt"), QStringLiteral("play_txt"),
        QStringLiteral("cancel_txt"), QStringLiteral("ok_txt"), QStringLiteral("no_connection_title"),
        QStringLiteral("no_connection_txt"), QStringLiteral("no_connection_again"),
        // the story list's leaving box
        QStringLiteral("leaving_title_ios"), QStringLiteral("leaving_title_android"), QStringLiteral("leaving_txt"),
        QStringLiteral("leaving_cancel"), QStringLiteral("leaving_ok"),
        // photo booth
        QStringLiteral("double_tap"), QStringLiteral("lose_photo_title"), QStringLiteral("lose_photo"),
        QStringLiteral("no_camera_title"), QStringLiteral("no_camera_msg"), QStringLiteral("no_camera_confirm"),
        QStringLiteral("saved_success_title"), QStringLiteral("saved_success_txt"), QStringLiteral("saved_success_ok"),
        QStringLiteral("saved_failed_title"), QStringLiteral("saved_failed_txt"), QStringLiteral("saved_failed_ok"),
        QStringLiteral("email_sent_title"), QStringLiteral("email_sent_msg"), QStringLiteral("email_sent_confirm"),
        // e-mail form
        QStringLiteral("email_friend_title"), QStringLiteral("email_from_lbl"), QStringLiteral("email_to_lbl"),
        QStringLiteral("email_sub_lbl"), QStringLiteral("email_msg_lbl"), QStringLiteral("email_to_txt"),
        QStringLiteral("email_from_txt"), QStringLiteral("email_sub_txt"), QStringLiteral("email_msg_txt"),
        QStringLiteral("email_kelpo_submit"), QStringLiteral("email_send"), QStringLiteral("email_invalid"),
        QStringLiteral("email_failed"), QStringLiteral("email_uploading"),
        // sign-in dialog
        QStringLiteral("login_title"), QStringLiteral("username_lbl"), QStringLiteral("password_lbl"),
        QStringLiteral("username_default"), QStringLiteral("password_default"), QStringLiteral("register_btn"),
        QStringLiteral("loginerror_occurred"), QStringLiteral("loginerror_no_connection"),
        QStringLiteral("loginerror_not_found"),
    };
    return keys;
}

// Only the presence of an element counts, so an empty one is accepted. A document without a root
// lacks every key.
QStringList missing_language_keys(const QDomDocument& doc)
{
    // Keys are found anywhere in the document: one walk (in document order, without
    // recursion) gathers every element name.
    QSet<QString> present;
    QDomElement e = doc.documentElement();
    while (!e.isNull()) {
        present.insert(e.tagName());
        QDomElement next = e.firstChildElement();
        // Goes to the first child if there is one, otherwise to the nearest following sibling of
        // the element or of an ancestor. For a(b(c), d) the order is a, b, c, d: c has neither
        // child nor sibling, so the climb reaches b and finds d. Past the root the parent is the
        // document, which is no element, so both loops end.
        for (QDomElement up = e; next.isNull() && !up.isNull(); up = up.parentNode().toElement())
            next = up.nextSiblingElement();
        e = next;
    }
    QStringList missing;
    for (const QString& key : language_keys()) {
        if (!present.contains(key))
            missing << key;
    }
    return missing;
}

// Compares and copies direct children of the two roots only, and changes `doc` in place.
int add_missing_texts(QDomDocument& doc, const QDomDocument& from)
{
    QDomElement root = doc.documentElement();
    if (root.isNull())
        return 0;
    QSet<QString> present;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        present.insert(e.tagName());
    int added = 0;
    for (QDomElement e = from.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // A text that `doc` already has keeps its own wording, and its timestamp likewise stays
        // its own.
        if (present.contains(e.tagName()))
            continue;
        // Recorded so that a name occurring twice in `from` is added once, with its first text.
        present.insert(e.tagName());
        // A node belongs to the document that made it, so it is imported first; `true` brings its
        // text and children along. Appending at the end keeps existing elements first in document
        // order, which is what lookups by name go by.
        root.appendChild(doc.importNode(e, true));
        ++added;
    }
    return added;
}

// An unknown name has no expected root and passes whatever the document holds, even an empty one,
// so callers check that it parsed beforehand. For a known name an empty document fails, its root
// name being "".
bool usable(const QString& name, const QDomDocument& doc, QString* why)
{
    const QString expected = root_for(name);
    const QString root = doc.documentElement().tagName();
    if (!expected.isEmpty() && root != expected) {
        if (why)
            *why = QStringLiteral("root <%1>, not <%2>").arg(root, expected);
        return false;
    }
    if (expected == u"language") {
        const QStringList missing = missing_language_keys(doc);
        if (!missing.isEmpty()) {
            // Gives the full count but at most five names, in list order: with 12 keys missing,
            // the message says 12 and names the first 5.
            if (why)
                *why = QStringLiteral("lacks %1 of the app's keys: %2").arg(missing.size()).arg(missing.mid(0, 5).join(u' '));
            return false;
        }
    }
    return true;
}

} // namespace Catalogue
