#pragma once

#include <QList>
#include <QRandomGenerator>
#include <algorithm>

// The games' source of chance: numbers in [0, 1).
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual double next() = 0;
    // A whole number from 0 to n - 1, each with the same chance.
    int below(int n) { return n <= 1 ? 0 : std::clamp(int(next() * n), 0, n - 1); }
};

// Real chance; the same seed gives the same game (the benchmarks use that).
class SeededRandom : public RandomSource {
public:
    explicit SeededRandom(quint32 seed = QRandomGenerator::global()->generate()) : generator_(seed) {}
    double next() override { return generator_.generateDouble(); }

private:
    QRandomGenerator generator_;
};

// Numbers given in advance, then `fallback`; for tests. `drawn` counts every draw.
class ScriptedRandom : public RandomSource {
public:
    double next() override
    {
        ++drawn;
        return values.isEmpty() ? fallback : values.takeFirst();
    }
    QList<double> values;
    double fallback = 0.0;
    int drawn = 0;
};
