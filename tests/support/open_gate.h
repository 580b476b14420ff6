#pragma once

#include "controls/gate/grown_ups_gate.h"
#include "games/random_source.h"
#include "platform/manual_clock.h"

// A grown-ups' gate switched off, for the tests of what the guarded places do once a grown-up
// has let them (tests/controls/gate checks that none of them runs before).
struct OpenGate {
    ManualClock clock;
    SeededRandom random{1};
    GrownUpsGate gate{{clock, random}};
    OpenGate() { gate.set_on(false); }
};
