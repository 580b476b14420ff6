/*
 * Keeps string values in one INI file through QSettings, creating its folder first. set() changes
 * the settings object, and flush() syncs it with the file and reports the outcome.
 */
#include "platform/key_value_store.h"

#include "core/diagnostics.h"

#include <QDir>

KeyValueStore::KeyValueStore(const QString& directory, const QString& name) : name_(name)
{
    QDir().mkpath(directory);
    settings_ = std::make_unique<QSettings>(directory + u'/' + name + QStringLiteral(".ini"), QSettings::IniFormat);
    settings_->setAtomicSyncRequired(true);
}

QString KeyValueStore::file_path() const
{
    return settings_->fileName();
}

bool KeyValueStore::contains(const QString& key) const
{
    return settings_->contains(key);
}

QString KeyValueStore::value(const QString& key) const
{
    // A missing key reads as an empty string, just like a stored empty one; contains() tells them
    // apart.
    return settings_->value(key).toString();
}

void KeyValueStore::set(const QString& key, const QString& value)
{
    settings_->setValue(key, value);
}

bool KeyValueStore::flush()
{
    settings_->sync();
    // sync() returns nothing, so the status is how a failure shows.
    if (settings_->status() != QSettings::NoError) {
        trace(QStringLiteral("[KeyValueStore flush] could not write ") + file_path());
        return false;
    }
    return true;
}
