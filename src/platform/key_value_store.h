#pragma once

#include <QSettings>
#include <QString>
#include <memory>

// A persisted key-value store: an INI file named after the store, keys at the top level.
// Writes reach the disk on flush(), by atomic replace.
class KeyValueStore {
public:
    KeyValueStore(const QString& directory, const QString& name);

    const QString& name() const { return name_; }
    QString file_path() const;
    bool contains(const QString& key) const;
    QString value(const QString& key) const;
    void set(const QString& key, const QString& value);
    // False, with a trace line, when the file could not be written.
    bool flush();

private:
    QString name_;
    std::unique_ptr<QSettings> settings_;
};
