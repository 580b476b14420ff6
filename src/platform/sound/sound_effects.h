#pragma once

#include "platform/file_area.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

class QSoundEffect;

// Plays named short sound assets (the bundle's sounds/<asset>.wav) once, at full volume.
class SoundEffects {
public:
    virtual ~SoundEffects() = default;
    virtual void play(const QString& asset) = 0;
};

// On QSoundEffect. Each asset has a small pool of effects used in turn, so a new play does not
// cut an earlier one that is still sounding. Nothing here waits for an effect's end: with no
// sound device QSoundEffect plays without error but never reports it.
class QtSoundEffects : public SoundEffects {
public:
    static constexpr int DEFAULT_POOL = 4;

    explicit QtSoundEffects(FileArea bundle, int pool_size = DEFAULT_POOL);
    ~QtSoundEffects() override;

    // A missing or unsafe asset name plays nothing (with a trace line).
    void play(const QString& asset) override;
    // Loads an asset's pool ahead of its first play; false when the asset is missing.
    bool preload(const QString& asset);
    // The pool of an asset (empty before its first play or preload), for tests.
    std::vector<const QSoundEffect*> effects(const QString& asset) const;

    // The bundle path of an asset's sound file (sounds/<asset>.wav); "" for an unsafe name.
    static QString relative_path(const QString& asset);

private:
    struct Pool;
    Pool* pool(const QString& asset);

    struct Pool {
        std::vector<std::unique_ptr<QSoundEffect>> effects;
        std::size_t next = 0;
    };
    FileArea bundle_;
    int pool_size_;
    std::map<QString, Pool> pools_;
};

// Records every play; for tests and machines without a sound device.
class RecordingSoundEffects : public SoundEffects {
public:
    void play(const QString& asset) override { plays << asset; }
    QStringList plays;
};
