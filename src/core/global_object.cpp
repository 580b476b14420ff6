/*
 * Sets up and holds the state shared across the app. init opens the settings store before it reads
 * the language from it, and starts the connection probe last. Later language changes go through
 * save_language, which also writes to that store once it is open.
 */
#include "core/global_object.h"

#include "core/catalogue/catalogue.h"
#include "core/diagnostics.h"

GlobalObject::GlobalObject(UrlMonitorFactory monitors, QObject* parent) : QObject(parent), connection_(std::move(monitors)) {}

GlobalObject::~GlobalObject() = default;

void GlobalObject::init(const Setup& setup)
{
    storage_dir_ = setup.storage_dir;
    kelpo_link = setup.kelpo_link;

    saved_data_ = std::make_unique<KeyValueStore>(setup.storage_dir, SETTINGS_STORE);
    // On a first run language_ keeps its default and language_changed is not emitted.
    if (!saved_data_->contains(QStringLiteral("language"))) {
        saved_data_->set(QStringLiteral("language"), QString());
        saved_data_->set(QStringLiteral("first_load"), QStringLiteral("0"));
    } else {
        language_ = saved_data_->value(QStringLiteral("language"));
        emit language_changed();
    }
    saved_data_->flush();

    platform_ = platform_for(setup.manufacturer);
    trace(QStringLiteral("platform: ") + platform_);

    connection_.check_url(setup.probe_url, true);
}

void GlobalObject::save_language(const QString& value)
{
    language_ = value;
    emit language_changed();
    // Before init there is no store, so the choice then lasts for this run only.
    if (saved_data_) {
        saved_data_->set(QStringLiteral("language"), value);
        saved_data_->flush();
    }
}

void GlobalObject::set_language_texts(const QDomDocument& en, const QDomDocument& cy)
{
    texts_en_ = std::make_unique<QDomDocument>(en);
    texts_cy_ = std::make_unique<QDomDocument>(cy);
}

QStringList GlobalObject::every_language(const QStringList& keys) const
{
    QStringList out;
    for (const QDomDocument* texts : {texts_en_.get(), texts_cy_.get()})
        for (const QString& key : keys) {
            // Texts not yet set count as empty. English "Play", "Stop" and Welsh "Chwarae", "Stop"
            // give Play, Stop, Chwarae.
            const QString text = texts ? Catalogue::text(*texts, key) : QString();
            if (!text.isEmpty() && !out.contains(text))
                out << text;
        }
    return out;
}
