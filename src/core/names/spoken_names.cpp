/*
 * Turns a name into a key, the key into an audio asset, and a tap into speech or an opening. The
 * key is the one link between the catalogues, the recorded files and the taps, so the same text
 * must reach key() on each side. say_first() remembers the target, text and time of the name it
 * last said, and a matching second tap uses that up.
 */
#include "core/names/spoken_names.h"

#include "core/catalogue/catalogue.h"
#include "platform/clock.h"

#include <QCryptographicHash>
#include <QDomDocument>
#include <QFileInfo>

const QStringList& SpokenNames::section_keys()
{
    static const QStringList keys{QStringLiteral("photo_section_name"), QStringLiteral("video_section_name"),
                                  QStringLiteral("game_section_name"), QStringLiteral("story_section_name")};
    return keys;
}

SpokenNames::SpokenNames(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

QString SpokenNames::key(const QString& language, const QString& text)
{
    // Composing makes "ŵ" and a "w" with a combining circumflex give one key, so both find the
    // same recording.
    const QString shown = text.simplified().normalized(QString::NormalizationForm_C);
    if ((language != u"cy" && language != u"en") || shown.isEmpty())
        return {};
    const QByteArray hash = QCryptographicHash::hash(shown.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return language + u'-' + QString::fromLatin1(hash);
}

QList<SpokenNames::Name> SpokenNames::names_in(const QDomDocument& doc, const QString& language)
{
    QStringList texts;
    const QString root = doc.documentElement().tagName();
    if (root == u"language") {
        for (const QString& k : section_keys())
            texts << Catalogue::text(doc, k);
    } else {
        // The root's tag picks the field; an unknown root gives an empty list.
        const QString field = root == u"videos" ? VIDEO_FIELD
                              : root == u"games" ? GAME_FIELD
                              : root == u"storys" ? STORY_FIELD
                                                  : QString();
        if (!field.isEmpty()) {
            const QDomNodeList found = doc.elementsByTagName(field);
            for (int i = 0; i < found.size(); ++i)
                texts << found.at(i).toElement().text();
        }
    }
    QList<Name> out;
    QSet<QString> seen;
    for (const QString& text : std::as_const(texts)) {
        const QString k = key(language, text);
        if (k.isEmpty() || seen.contains(k))
            continue;
        seen.insert(k);
        out << Name{language, text.simplified(), k};
    }
    return out;
}

QString SpokenNames::asset_for(const QString& key)
{
    if (key.isEmpty())
        return {};
    const QString asset = QStringLiteral("names/") + key;
    if (added_.contains(asset))
        return asset;
    // The shipped recording comes first, and a file the audio refuses falls through to the cached
    // one. A miss is not remembered, so a recording made later is found at the next tap.
    for (const QString& file : {services_.bundle.path(bundle_path(key)), services_.storage.path(cache_path(key))}) {
        if (QFileInfo::exists(file) && services_.audio.add_file(asset, file)) {
            added_.insert(asset);
            return asset;
        }
    }
    return {};
}

bool SpokenNames::say_first(QObject* target, const QString& language, const QString& text)
{
    if (!on_ || !target)
        return false;
    const qint64 now = services_.clock.now_ms();
    // The text must match too, since a target may show another name by now. A tap after 3000 ms
    // still opens; one after 3001 says the name again.
    if (armed_ == target && armed_text_ == text && now - armed_at_ <= SECOND_TAP_MS) {
        armed_ = nullptr;
        services_.audio.stop(playing_);
        playing_ = 0;
        return false;
    }
    // Disarmed first, so the early returns below leave no older tap waiting.
    armed_ = nullptr;
    const QString asset = asset_for(key(language, text));
    if (asset.isEmpty())
        return false;
    // One name at a time: the one before stops.
    services_.audio.stop(playing_);
    playing_ = services_.audio.start(asset);
    if (!playing_)
        return false;
    armed_ = target;
    armed_text_ = text;
    armed_at_ = now;
    return true;
}
