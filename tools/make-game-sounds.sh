#!/usr/bin/env bash
# Makes the games' sounds into data/sounds/ (16-bit PCM WAV, mono, 22.05 kHz):
#   hit_1, right, wrong, song (a loop), ballBounce, onCompleteSound (Welsh), onCompleteSound_en;
#   the drum kit's snare, smalltom, medtom, floortom, kick, cymbal;
#   the musical pond's loops frog1, frog2, frog3, duck;
#   the composer's notes <who>_sound, <who>_fast_sound, <who>_slow_sound (who: pib, fizzo,
#   oska, dunsel, rumpo) and its voice-overs voice_over_en, voice_over_cy.
# Tunes are our own, written here as note lists, turned into MIDI files (perl) and played by
# fluidsynth with the General MIDI sound font FluidR3_GM; effects are synthesised by sox; the
# cheer and the voice-overs are spoken by espeak-ng's Welsh and English voices.
# Licences: data/sounds/LICENCE.md. Makes only what is missing; --force remakes everything.
set -euo pipefail
cd "$(dirname "$0")/.."

FORCE=0
for arg in "$@"; do
  case "$arg" in
    --force) FORCE=1 ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "make-game-sounds: unknown option $arg (use --force or --help)" >&2; exit 2 ;;
  esac
done

SF2=/usr/share/sounds/sf2/FluidR3_GM.sf2
for tool in fluidsynth sox espeak-ng perl; do
  command -v "$tool" >/dev/null || { echo "make-game-sounds: $tool is missing; run tools/install-deps.sh --sounds" >&2; exit 1; }
done
[ -f "$SF2" ] || { echo "make-game-sounds: $SF2 is missing (fluid-soundfont-gm); run tools/install-deps.sh --sounds" >&2; exit 1; }

OUT=data/sounds
RATE=22050
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

# midi SCORE OUT.mid: a type-0 MIDI file from a score on stdin, one command a line:
#   tempo BPM | program CHANNEL GM-PROGRAM | note CHANNEL BEAT LENGTH KEY VELOCITY
# (channels 0-15, 9 is percussion; beats and lengths in quarter notes; # starts a comment).
midi() {
  perl -e '
    use strict; my $tpq = 480; my @ev; my $bpm = 120;
    while (<STDIN>) {
      s/#.*//; my @f = split; next unless @f;
      if ($f[0] eq "tempo") { $bpm = $f[1]; }
      elsif ($f[0] eq "program") { push @ev, [0, 0, pack("CC", 0xC0 | $f[1], $f[2])]; }
      elsif ($f[0] eq "note") {
        my ($c, $at, $len, $key, $vel) = @f[1..5];
        push @ev, [int($at * $tpq + 0.5), 2, pack("CCC", 0x90 | $c, $key, $vel)];
        push @ev, [int(($at + $len) * $tpq + 0.5), 1, pack("CCC", 0x80 | $c, $key, 0)];
      }
    }
    @ev = sort { $a->[0] <=> $b->[0] || $a->[1] <=> $b->[1] } @ev;
    sub vlq { my $n = shift; my $b = pack("C", $n & 0x7f); $n >>= 7;
              while ($n) { $b = pack("C", 0x80 | ($n & 0x7f)) . $b; $n >>= 7; } return $b; }
    my $us = int(60000000 / $bpm);
    my $track = vlq(0) . pack("CCC", 0xff, 0x51, 3) . substr(pack("N", $us), 1);
    my $now = 0;
    for my $e (@ev) { $track .= vlq($e->[0] - $now) . $e->[2]; $now = $e->[0]; }
    $track .= vlq($tpq) . pack("CCC", 0xff, 0x2f, 0);
    print "MThd", pack("Nnnn", 6, 0, 1, $tpq), "MTrk", pack("N", length $track), $track;
  ' >"$1"
}

# render IN.mid OUT.wav: fluidsynth at 44.1 kHz stereo, quietly.
render() {
  fluidsynth -n -i -q -g 0.7 -r 44100 -T wav -O s16 -F "$2" "$SF2" "$1" >/dev/null 2>&1
}

# Peak levels in dBFS. A sound that plays on its own (the ball game's) peaks at -1; sounds that
# play together are quieter, so that all a game can sound at once stays below full scale: a
# press over the weed game's music, six drums struck together, a column of five notes over the
# last one's ring and the voice-over. tests/games/test_sound_levels.cpp mixes those from the
# files made here and keeps each game's loudest figure.
EFFECT_PEAK=-12 # the weed game's hit, right and wrong
SONG_PEAK=-16   # the weed game's music, under its effects
DRUM_PEAK=-14
NOTE_PEAK=-16   # the composer's notes
VOICE_PEAK=-14  # the composer's voice-over, over its notes

# finish IN.wav OUT.wav [EFFECTS...]: mono, 22.05 kHz, 16 bits, peak at $PEAK dBFS (-1 unless
# set); repeatable.
finish() {
  local in=$1 out=$2
  shift 2
  sox -R "$in" -b 16 -c 1 -r "$RATE" "$out" "$@" gain -n "${PEAK:--1}"
}

wanted() { [ "$FORCE" = 1 ] || [ ! -f "$OUT/$1.wav" ]; }
made=0
done_sound() { echo "make-game-sounds: $OUT/$1.wav"; made=$((made + 1)); }

# ---------------------------------------------------------------- effects

# A soft thump of the trowel in the soil: a falling tone over a puff of brown noise.
if wanted hit_1; then
  sox -R -n -r 44100 -c 1 "$WORK/thump.wav" synth 0.22 sine 320/70 fade q 0.002 0.22 0.2
  sox -R -n -r 44100 -c 1 "$WORK/puff.wav" synth 0.1 brownnoise lowpass 1800 fade q 0.002 0.1 0.09 vol 0.5
  sox -R -m "$WORK/thump.wav" "$WORK/puff.wav" "$WORK/hit.wav"
  PEAK=$EFFECT_PEAK finish "$WORK/hit.wav" "$OUT/hit_1.wav"
  done_sound hit_1
fi

# A weed pulled: a quick glockenspiel run up to a sparkle.
if wanted right; then
  midi "$WORK/right.mid" <<'SCORE'
tempo 150
program 0 9
note 0 0.00 0.3 84 100
note 0 0.20 0.3 88 105
note 0 0.40 0.3 91 110
note 0 0.60 1.2 96 120
program 1 8
note 1 0.60 1.2 84 70
SCORE
  render "$WORK/right.mid" "$WORK/right.wav"
  PEAK=$EFFECT_PEAK finish "$WORK/right.wav" "$OUT/right.wav" trim 0 1.1 fade q 0 1.1 0.3
  done_sound right
fi

# Grell bumped: a friendly "uh-oh" on the tuba.
if wanted wrong; then
  midi "$WORK/wrong.mid" <<'SCORE'
tempo 120
program 0 58
note 0 0.00 0.40 58 100
note 0 0.50 0.90 53 95
SCORE
  render "$WORK/wrong.mid" "$WORK/wrong.wav"
  PEAK=$EFFECT_PEAK finish "$WORK/wrong.wav" "$OUT/wrong.wav" trim 0 1.0 fade q 0 1.0 0.25
  done_sound wrong
fi

# The beach ball off Pib's head: a rubbery boing with a wobble.
if wanted ballBounce; then
  sox -R -n -r 44100 -c 1 "$WORK/boing.wav" synth 0.34 sine 140/520 tremolo 18 40 fade q 0.003 0.34 0.26
  sox -R -n -r 44100 -c 1 "$WORK/tap.wav" synth 0.05 pinknoise lowpass 2500 fade q 0.001 0.05 0.045 vol 0.4
  sox -R -m "$WORK/boing.wav" "$WORK/tap.wav" "$WORK/bounce.wav"
  finish "$WORK/bounce.wav" "$OUT/ballBounce.wav"
  done_sound ballBounce
fi

# Game over, well played: a brass "ta-da" and a cheer, one per language (the Welsh one is the
# game's own name). Asset, eSpeak NG voice, the cheer.
for cheer in "onCompleteSound cy Hwrê!" "onCompleteSound_en en-gb Hooray!"; do
  set -- $cheer
  wanted "$1" || continue
  if [ ! -f "$WORK/tada1.wav" ]; then
    midi "$WORK/tada.mid" <<'SCORE'
tempo 132
program 0 56
program 1 48
program 2 47
note 0 0.00 0.30 67 100
note 0 0.33 0.30 72 105
note 0 0.66 0.30 76 110
note 0 1.00 1.60 79 120
note 0 1.00 1.60 72 100
note 1 1.00 1.80 60 85
note 1 1.00 1.80 64 85
note 1 1.00 1.80 67 85
note 2 1.00 0.50 48 110
SCORE
    render "$WORK/tada.mid" "$WORK/tada.wav"
    sox -R "$WORK/tada.wav" -c 1 -r 44100 "$WORK/tada1.wav" trim 0 1.9
  fi
  espeak-ng -v "$2" -p 78 -s 150 -a 160 -w "$WORK/cheer22_$1.wav" "$3"
  sox -R "$WORK/cheer22_$1.wav" -r 44100 "$WORK/cheer_$1.wav" pad 1.15 0
  sox -R -m -v 0.7 "$WORK/tada1.wav" -v 1.0 "$WORK/cheer_$1.wav" "$WORK/complete_$1.wav"
  finish "$WORK/complete_$1.wav" "$OUT/$1.wav" fade q 0 -0 0.4
  done_sound "$1"
done

# ---------------------------------------------------------------- the song

# A bouncy garden tune in C, 8 bars at 150 beats a minute (12.8 s), made to loop: the score is
# played twice and the second time is kept, so the notes ringing over the seam are there.
if wanted song; then
  {
    echo "tempo 150"
    echo "program 0 12"   # marimba: the tune
    echo "program 1 73"   # flute, softly with it
    echo "program 2 45"   # pizzicato strings: the after-beat
    echo "program 3 32"   # acoustic bass
    awk '
      function n(ch, at, len, key, vel) { printf "note %d %.3f %.3f %d %d\n", ch, at, len, key, vel }
      BEGIN {
        split("E5:.5 G5:.5 C6:1 G5:.5 E5:.5 G5:1 " \
              "A5:.5 G5:.5 F5:.5 E5:.5 D5:1 G4:1 " \
              "E5:.5 G5:.5 C6:1 D6:.5 C6:.5 B5:1 " \
              "A5:.5 B5:.5 C6:.5 A5:.5 G5:2 " \
              "F5:.5 A5:.5 C6:1 A5:.5 F5:.5 A5:1 " \
              "G5:.5 E5:.5 C5:1 E5:.5 G5:.5 E5:1 " \
              "F5:.5 E5:.5 D5:.5 E5:.5 F5:.5 G5:.5 A5:.5 B5:.5 " \
              "C6:1 G5:1 C6:1 R:1", tune, " ")
        # One chord per half bar: root, then the notes of the after-beat.
        split("C C G G C C F G F F C C D G C C", chords, " ")
        root["C"] = 48; root["F"] = 41; root["G"] = 43; root["D"] = 50
        third["C"] = 4; third["F"] = 4; third["G"] = 4; third["D"] = 3
        semis["C"] = 0; semis["D"] = 2; semis["E"] = 4; semis["F"] = 5; semis["G"] = 7; semis["A"] = 9; semis["B"] = 11
        for (pass = 0; pass < 2; pass++) {
          off = pass * 32; t = 0
          for (i = 1; i in tune; i++) {
            split(tune[i], p, ":")
            if (p[1] != "R") {
              key = 12 * (substr(p[1], 2) + 1) + semis[substr(p[1], 1, 1)]
              n(0, off + t, p[2] * 0.9, key, 100)
              n(1, off + t, p[2] * 0.9, key, 52)
            }
            t += p[2]
          }
          for (h = 1; h <= 16; h++) {
            at = off + (h - 1) * 2; c = chords[h]; r = root[c]
            n(3, at, 0.9, r - 12 + 12 * (r < 45), 100)
            n(3, at + 1, 0.9, r - 5 + 12 * (r < 45), 90)
            for (k = 0; k < 2; k++) {
              b = at + 0.5 + k
              n(2, b, 0.4, r + 12, 70); n(2, b, 0.4, r + 12 + third[c], 70); n(2, b, 0.4, r + 19, 70)
            }
          }
          for (beat = 0; beat < 32; beat++) {
            at = off + beat
            if (beat % 2 == 0) n(9, at, 0.2, 36, 90); else n(9, at, 0.2, 37, 70)
            n(9, at, 0.1, 42, 45); n(9, at + 0.5, 0.1, 42, 35)
            if (beat % 4 == 3) n(9, at, 0.3, 54, 50)
          }
        }
      }'
  } | midi "$WORK/song.mid"
  render "$WORK/song.mid" "$WORK/song2.wav"
  PEAK=$SONG_PEAK finish "$WORK/song2.wav" "$OUT/song.wav" trim 12.8 12.8
  done_sound song
fi

# ---------------------------------------------------------------- the drum kit

# One General MIDI percussion note each (channel 9: key, velocity), let ring for its length,
# starting on its first sound.
for drum in "snare 38 110 0.7" "smalltom 50 110 0.8" "medtom 47 110 0.9" "floortom 41 115 1.0" \
            "kick 36 120 0.7" "cymbal 49 110 1.8"; do
  set -- $drum
  if wanted "$1"; then
    printf 'tempo 120\nnote 9 0 0.25 %s %s\n' "$2" "$3" | midi "$WORK/$1.mid"
    render "$WORK/$1.mid" "$WORK/$1.wav"
    PEAK=$DRUM_PEAK finish "$WORK/$1.wav" "$OUT/$1.wav" silence 1 0.001 -45d trim 0 "$4" fade q 0 "$4" 0.35
    done_sound "$1"
  fi
done

# ---------------------------------------------------------------- the musical pond

# Four loops of 4 s (two bars at 120 beats a minute in C: C, then F and G), the layers of one
# tune: each plays on its own or with any of the others. layer NAME PEAK: one pass of the
# score (8 beats) on stdin, played twice and the second time kept, so the notes ringing over
# the seam are there; every layer comes out exactly as long.
layer() {
  awk '/^(program|tempo)/ { print; next } /^note/ { print; $3 += 8; print }' | midi "$WORK/$1.mid"
  render "$WORK/$1.mid" "$WORK/$1-2.wav"
  PEAK=$2 finish "$WORK/$1-2.wav" "$OUT/$1.wav" trim 4 4
  done_sound "$1"
}

# The duck: the tune, on the oboe.
if wanted duck; then
  layer duck -8 <<'SCORE'
tempo 120
program 0 68
note 0 0.0 0.45 76 100
note 0 0.5 0.45 79 100
note 0 1.0 0.90 79 105
note 0 2.0 0.45 76 100
note 0 2.5 0.45 74 95
note 0 3.0 0.90 72 100
note 0 4.0 0.45 77 100
note 0 4.5 0.45 81 105
note 0 5.0 0.45 81 100
note 0 5.5 0.45 79 95
note 0 6.0 0.45 77 95
note 0 6.5 0.45 76 95
note 0 7.0 0.90 74 100
SCORE
fi

# Frog 1: the bass, on the bassoon, one note a beat.
if wanted frog1; then
  {
    echo "tempo 120"
    echo "program 0 70"
    beat=0
    for key in 48 43 48 43 41 48 43 50; do
      echo "note 0 $beat 0.4 $key $(( beat % 2 ? 100 : 110 ))"
      beat=$((beat + 1))
    done
  } | layer frog1 -9
fi

# Frog 2: the after-beat chords, on the marimba: C, C, C, C, F, F, G, G.
if wanted frog2; then
  {
    echo "tempo 120"
    echo "program 0 12"
    beat=0
    for chord in "60 64 67" "60 64 67" "60 64 67" "60 64 67" "65 69 72" "65 69 72" "67 71 74" "67 71 74"; do
      for key in $chord; do echo "note 0 $beat.5 0.3 $key $(( beat % 2 ? 85 : 90 ))"; done
      beat=$((beat + 1))
    done
  } | layer frog2 -11
fi

# Frog 3: the croaks, on the guiro (short 73, long 74) and the wood blocks (76, 77).
if wanted frog3; then
  layer frog3 -7 <<'SCORE'
tempo 120
note 9 0.0 0.2 73 100
note 9 1.0 0.6 74 100
note 9 2.0 0.2 73 100
note 9 2.5 0.1 76 80
note 9 3.0 0.6 74 100
note 9 4.0 0.2 73 100
note 9 5.0 0.6 74 100
note 9 6.0 0.2 73 100
note 9 6.5 0.1 76 80
note 9 7.0 0.2 77 90
note 9 7.5 0.2 77 80
SCORE
fi

# ---------------------------------------------------------------- the composer

# The notes: for each character a two-note figure on its own instrument, from C major's
# pentatonic notes so that any notes of a column sound well together. Three recordings each,
# the figure as long as a bar takes over one column at its tempo: <who>_sound (normal),
# <who>_fast_sound and <who>_slow_sound. Character, GM instrument, first and second key.
for who in "pib 9 79 84" "fizzo 73 76 74" "oska 12 72 76" "dunsel 45 55 62" "rumpo 58 48 43"; do
  for tempo in "sound 120 1.05" "fast_sound 133 0.95" "slow_sound 97 1.3"; do
    set -- $who $tempo
    name="$1_$5"
    if wanted "$name"; then
      printf 'tempo %s\nprogram 0 %s\nnote 0 0 0.85 %s 105\nnote 0 1 0.85 %s 95\n' "$6" "$2" "$3" "$4" | midi "$WORK/$name.mid"
      render "$WORK/$name.mid" "$WORK/$name.wav"
      PEAK=$NOTE_PEAK finish "$WORK/$name.wav" "$OUT/$name.wav" silence 1 0.001 -45d trim 0 "$7" fade q 0 "$7" 0.25
      done_sound "$name"
    fi
  done
done

# The voice-over at the start, one per language, spoken by eSpeak NG, the silence around it
# cut.
voice_over() {
  if wanted "voice_over_$1"; then
    espeak-ng -v "$2" -p 70 -s 145 -w "$WORK/voice_$1.wav" "$3"
    PEAK=$VOICE_PEAK finish "$WORK/voice_$1.wav" "$OUT/voice_over_$1.wav" silence 1 0.01 -50d reverse silence 1 0.01 -50d reverse
    done_sound "voice_over_$1"
  fi
}
voice_over en en-gb "Let's make music! Tap Pib and friends to switch their notes on."
voice_over cy cy "Dere i greu cerddoriaeth! Pwysa ar Pib a'i ffrindiau i droi'r nodau ymlaen."

[ "$made" = 0 ] && echo "make-game-sounds: all sounds present (--force remakes them)"
exit 0
