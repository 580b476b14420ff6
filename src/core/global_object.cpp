/*
 * Brings the app state up in order: settings store, language, platform, then the lasting
 * connectivity check.
 */
#include "core/global_object.h"

#include "core/diagnostics.h"

GlobalObject::GlobalObject(UrlMonitorFactory monitors, QObject* parent) : QObject(parent), connection_(std::move(monitors)) {}

void GlobalObject::init(const Setup& setup)
{
    storage_dir_ = setup.storage_dir;
    kelpo_link = setup.kelpo_link;

    saved_data_ = std::make_unique<KeyValueStore>(setup.storage_dir, SETTINGS_STORE);
    // The first run only creates the keys: language_ keeps its default and no language_changed is
    // sent.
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
    // Before init there is no store, so the choice is kept in memory only.
    if (saved_data_) {
        saved_data_->set(QStringLiteral("language"), value);
        saved_data_->flush();
    }
}
