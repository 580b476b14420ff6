#!/usr/bin/env bash
# Records the names that a first tap says (home tiles, songs, games and books) into
# data/sounds/names/<key>.wav, from the shipped catalogues' own texts: the home tiles'
# *_section_name keys of data/xml/language_{cy,en}.xml and every video_title, game_name and
# story_name of the list catalogues, each spoken by eSpeak NG's Welsh or English voice.
# <key> is the language, "-" and 16 hex digits of the SHA-256 of the text as shown (whitespace
# runs as one space, Unicode's composed form): the app finds a name's recording by its text
# (src/core/names/spoken_names.cpp), and records the names of catalogues that come from the
# server on the device with the same voice and settings (src/core/names/name_cache.cpp).
# The text goes to espeak-ng on its standard input, never through a shell. Recordings no
# catalogue names any more are removed. Makes only what is missing; --force remakes all, the
# same bytes each time. Licences: data/sounds/LICENCE.md.
set -euo pipefail
cd "$(dirname "$0")/.."

FORCE=0
for arg in "$@"; do
  case "$arg" in
    --force) FORCE=1 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "make-name-sounds: unknown option $arg (use --force or --help)" >&2; exit 2 ;;
  esac
done
for tool in espeak-ng python3; do
  command -v "$tool" >/dev/null || { echo "make-name-sounds: $tool is missing; run tools/install-deps.sh --sounds" >&2; exit 1; }
done

python3 - "$FORCE" <<'PY'
import hashlib, os, subprocess, sys, unicodedata
import xml.etree.ElementTree as ET

force = sys.argv[1] == "1"
out_dir = "data/sounds/names"
sections = ["photo_section_name", "video_section_name", "game_section_name", "story_section_name"]
fields = {"videos": "video_title", "games": "game_name", "storys": "story_name"}
catalogues = ["language_cy", "language_en", "cy-vod", "en-vod", "game_cy", "game_en", "story_cy", "story_en"]

def simplified(text):
    return " ".join(text.split())

def key(language, text):
    shown = unicodedata.normalize("NFC", simplified(text))
    return language + "-" + hashlib.sha256(shown.encode("utf-8")).hexdigest()[:16]

def spoken(text):
    # Control and other unprintable characters (Unicode's "C" categories) as spaces.
    return simplified("".join(" " if unicodedata.category(c)[0] == "C" else c for c in text))

names = {}
for name in catalogues:
    language = "cy" if "cy" in name else "en"
    root = ET.parse(f"data/xml/{name}.xml").getroot()
    if root.tag == "language":
        texts = ["".join(root.find(k).itertext()) for k in sections]
    else:
        texts = ["".join(e.itertext()) for e in root.iter(fields[root.tag])]
    for text in texts:
        if simplified(text):
            names.setdefault(key(language, text), (language, text))

os.makedirs(out_dir, exist_ok=True)
made = 0
for k, (language, text) in sorted(names.items()):
    out = f"{out_dir}/{k}.wav"
    if not force and os.path.exists(out):
        continue
    voice = "cy" if language == "cy" else "en"
    part = out + ".part"
    subprocess.run(["espeak-ng", "-v", voice, "-s", "140", "-p", "60", "-a", "150", "-w", part, "--stdin"],
                   input=(spoken(text) + "\n").encode("utf-8"), check=True)
    os.replace(part, out)
    print(f"make-name-sounds: {out}  {text}")
    made += 1
for file in sorted(os.listdir(out_dir)):
    if not (file.endswith(".wav") and file[:-4] in names):
        os.remove(os.path.join(out_dir, file))
        print(f"make-name-sounds: removed {out_dir}/{file}")
if made == 0:
    print(f"make-name-sounds: all {len(names)} names present (--force remakes them)")
PY
