/*
 * Gives each asset a pool of sound effects, built by pool() on first use and kept in pools_. Both
 * preload() and play() go through pool(), so preloading only moves the loading earlier. An asset
 * without a file gets no pool and is looked up and traced again on each request.
 */
#include "platform/sound/sound_effects.h"

#include "core/diagnostics.h"

#include <QSoundEffect>
#include <QUrl>

// A size below one becomes one, since play() indexes the pool and takes a remainder by its size.
QtSoundEffects::QtSoundEffects(FileArea bundle, int pool_size)
    : bundle_(std::move(bundle)), pool_size_(pool_size > 0 ? pool_size : 1)
{
}

QtSoundEffects::~QtSoundEffects() = default;

// The name "tap" gives "sounds/tap.wav". An empty name, or one with a slash, gives an empty
// string, which pool() treats as a missing asset.
QString QtSoundEffects::relative_path(const QString& asset)
{
    if (asset.isEmpty() || asset.contains(u'/'))
        return {};
    const QString relative = QStringLiteral("sounds/") + asset + QStringLiteral(".wav");
    return FileArea::is_safe_relative(relative) ? relative : QString();
}

QtSoundEffects::Pool* QtSoundEffects::pool(const QString& asset)
{
    auto found = pools_.find(asset);
    if (found != pools_.end())
        return &found->second;
    const QString relative = relative_path(asset);
    if (relative.isEmpty() || !bundle_.exists(relative)) {
        trace(QStringLiteral("[SoundEffects] no sound asset: ") + asset);
        return nullptr;
    }
    Pool fresh;
    for (int i = 0; i < pool_size_; ++i) {
        auto effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(bundle_.path(relative)));
        effect->setLoopCount(1);
        effect->setVolume(1.0);
        fresh.effects.push_back(std::move(effect));
    }
    return &pools_.emplace(asset, std::move(fresh)).first->second;
}

bool QtSoundEffects::preload(const QString& asset)
{
    return pool(asset) != nullptr;
}

void QtSoundEffects::play(const QString& asset)
{
    Pool* p = pool(asset);
    if (!p)
        return;
    // In turn: the least recently started effect of the asset plays the new sound, so an
    // earlier one still sounding is not cut (unless the whole pool is sounding).
    QSoundEffect* effect = p->effects[p->next].get();
    // With three effects, next goes 0, 1, 2 and back to 0.
    p->next = (p->next + 1) % p->effects.size();
    effect->play();
}

// Looks only at pools already built: an asset neither played nor preloaded gives an empty list,
// and nothing is loaded. The pointers stay owned by the pool.
std::vector<const QSoundEffect*> QtSoundEffects::effects(const QString& asset) const
{
    std::vector<const QSoundEffect*> out;
    const auto found = pools_.find(asset);
    if (found != pools_.end())
        for (const auto& e : found->second.effects)
            out.push_back(e.get());
    return out;
}
