#pragma once

#include "platform/audio/audio.h"
#include "platform/file_area.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class Clock;
class QDomDocument;

// Names said aloud for children who cannot read yet. The first tap on a home tile, a list entry
// or a game card says what it is in the current language; a second tap on it within
// SECOND_TAP_MS opens it. A name is a recording of its text, found by the language and the text
// itself: made at build time for the shipped catalogues (bundle: sounds/names/<key>.wav), or on
// the device for catalogues that arrive from the server (storage: names/<key>.wav, see
// NameCache). With the setting off, or where a name has no recording, one tap opens.
class SpokenNames : public QObject {
    Q_OBJECT
public:
    static constexpr int SECOND_TAP_MS = 3000;

    // The fields that name the entries of the list catalogues, and the home tiles' keys in the
    // language catalogues.
    static inline const QString VIDEO_FIELD = QStringLiteral("video_title");
    static inline const QString GAME_FIELD = QStringLiteral("game_name");
    static inline const QString STORY_FIELD = QStringLiteral("story_name");
    static const QStringList& section_keys();

    struct Services {
        Audio& audio;
        Clock& clock;
        FileArea bundle;
        FileArea storage;
    };
    explicit SpokenNames(Services services, QObject* parent = nullptr);

    void set_on(bool on) { on_ = on; }
    bool on() const { return on_; }

    // A tap on target, named text in language: true when it only said the name, so the caller
    // waits for the second tap; false when the caller should open it now.
    bool say_first(QObject* target, const QString& language, const QString& text);

    // "cy-" or "en-" and 16 hex digits of the SHA-256 of the text as shown (whitespace runs as
    // one space, in Unicode's composed form); "" for another language or an empty text.
    static QString key(const QString& language, const QString& text);
    static QString bundle_path(const QString& key) { return QStringLiteral("sounds/names/") + key + QStringLiteral(".wav"); }
    static QString cache_path(const QString& key) { return QStringLiteral("names/") + key + QStringLiteral(".wav"); }

    struct Name {
        QString language;
        QString text;
        QString key;
    };
    // Every name of a catalogue the app reads (a list's entries, or the home tiles of a language
    // catalogue), each once, in order.
    static QList<Name> names_in(const QDomDocument& doc, const QString& language);

private:
    // The audio asset of a name's recording, added on first use; "" when there is none.
    QString asset_for(const QString& key);

    Services services_;
    bool on_ = true;
    QSet<QString> added_;
    QPointer<QObject> armed_;
    QString armed_text_;
    qint64 armed_at_ = 0;
    Audio::Playback playing_ = 0;
};
