#!/usr/bin/env bash
# Makes the songs: colourful animations with a tune of their own, drawn and synthesised by ffmpeg.
#   shipped:  data/video/song_<name>.mp4                     (640x360, 20-25 s, under 2 MB)
#   streamed: content/video/<name>/index.m3u8 + seg%03d.ts   (HLS, 3 s segments)
#             content/video/android/<name>.mp4               (the same song as one MP4)
# Makes only what is missing; --force remakes everything. The output is the same on every run.
set -euo pipefail
cd "$(dirname "$0")/.."

FORCE=0
for arg in "$@"; do
  case "$arg" in
    --force) FORCE=1 ;;
    -h|--help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "make-songs: unknown option $arg (use --force or --help)" >&2; exit 2 ;;
  esac
done

command -v ffmpeg >/dev/null || { echo "make-songs: ffmpeg is missing; run tools/install-deps.sh" >&2; exit 1; }
FONT=/usr/share/fonts/truetype/andika/Andika-Bold.ttf
[ -f "$FONT" ] || { echo "make-songs: $FONT is missing (fonts-sil-andika); run tools/install-deps.sh" >&2; exit 1; }

W=640 H=360 FPS=25
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

calc() { awk "BEGIN { print $1 }"; }

# ---------------------------------------------------------------- tune

# voice NOTES BEAT VAR ATTACK DECAY: an expression that leaves, for a phrase played in a loop,
# the note's envelope in ld(VAR) and its frequency in ld(VAR+1). NOTES: "C5 E5 G5:2 R | ..."
# (name and octave, optional :beats; R is a rest; | marks bars and is skipped).
voice() {
  awk -v notes="$1" -v beat="$2" -v v="$3" -v attack="$4" -v decay="$5" 'BEGIN {
    split("C C# D D# E F F# G G# A A# B", names, " ")
    for (i = 1; i <= 12; i++) semis[names[i]] = i - 1
    n = split(notes, list, " "); t = 0; f = ""; l = ""; d = ""
    for (i = 1; i <= n; i++) {
      if (list[i] == "|") continue
      split(list[i], part, ":"); len = (part[2] == "" ? 1 : part[2]) * beat
      if (part[1] != "R") {
        oct = substr(part[1], length(part[1])); pitch = substr(part[1], 1, length(part[1]) - 1)
        hz = 440 * 2 ^ ((12 * (oct + 1) + semis[pitch] - 69) / 12)
        g = sprintf("gte(ld(%d),%.3f)*lt(ld(%d),%.3f)", v, t, v, t + len)
        f = f sprintf("+%s*%.2f", g, hz)
        l = l sprintf("+%s*(ld(%d)-%.3f)", g, v, t)
        d = d sprintf("+%s*%.3f", g, len)
      }
      t += len
    }
    # v: time in the phrase; v+1: frequency; v+2: time into the note; v+3: note length.
    printf "st(%d,mod(t,%.3f));st(%d,0%s);st(%d,0%s);st(%d,0%s);", v, t, v+1, f, v+2, l, v+3, d
    printf "st(%d,min(1,ld(%d)*%s)*min(1,max(0,ld(%d)-ld(%d))*30)*exp(-%s*ld(%d)))", v, v+2, attack, v+3, v+2, decay, v+2
  }'
}

# tune MELODY BASS BEAT TICK SECONDS: an aevalsrc source; a bright melody over a soft bass,
# with a light tick on every beat when TICK is 1.
tune() {
  local melody=$1 bass=$2 beat=$3 tick=$4 seconds=$5 perc=0
  [ "$tick" = 1 ] && perc="0.05*(random(9)*2-1)*exp(-90*mod(t,$beat))"
  printf "aevalsrc=exprs='%s;%s;0.34*ld(0)*(sin(2*PI*ld(1)*t)+0.35*sin(4*PI*ld(1)*t)+0.12*sin(6*PI*ld(1)*t))+0.26*ld(4)*(sin(2*PI*ld(5)*t)+0.2*sin(4*PI*ld(5)*t))+%s':s=44100:d=%s,afade=t=in:d=0.3,afade=t=out:st=%s:d=1.2" \
    "$(voice "$melody" "$beat" 0 80 2.5)" "$(voice "$bass" "$beat" 4 30 1.0)" "$perc" "$seconds" "$(calc "$seconds - 1.2")"
}

# ---------------------------------------------------------------- pictures

# still NAME SIZE RGBA-EXPRESSIONS: a one-frame picture drawn by geq, repeated for ever as [NAME].
still() {
  printf "color=c=black@0:s=%s:r=%s:d=0.04,format=rgba,geq=%s,loop=loop=-1:size=1[%s];\n" "$2" "$FPS" "$3" "$1"
}

# title WELSH ENGLISH: the two-line title, Welsh above English, bobbing gently.
title() {
  printf '%s' "$1" >"$WORK/title_cy.txt"
  printf '%s' "$2" >"$WORK/title_en.txt"
  printf "drawtext=fontfile=%s:textfile=%s:fontsize=56:fontcolor=white:borderw=5:bordercolor=0x5a2d82:x=(w-text_w)/2:y=18+5*sin(2*PI*t/2.4)," "$FONT" "$WORK/title_cy.txt"
  printf "drawtext=fontfile=%s:textfile=%s:fontsize=30:fontcolor=0xfff3a0:borderw=3:bordercolor=0x5a2d82:x=(w-text_w)/2:y=86+5*sin(2*PI*t/2.4)" "$FONT" "$WORK/title_en.txt"
}

# word FILE TEXT FROM TO [SIZE] [Y]: a big word that pops up between FROM and TO seconds (in a loop of LOOP).
word() {
  local file="$WORK/$1.txt" from=$3 to=$4 size=${5:-64} y=${6:-190}
  printf '%s' "$2" >"$file"
  printf ",drawtext=fontfile=%s:textfile=%s:fontsize=%s:fontcolor=white:borderw=5:bordercolor=0xd2386c:x=(w-text_w)/2:y=%s-18*abs(sin(2*PI*t)):enable='between(mod(t,%s),%s,%s)'" \
    "$FONT" "$file" "$size" "$y" "$LOOP" "$from" "$to"
}

# Each song writes its filter graph (outputs [v] and [a]) for SECONDS seconds.

graph_rainbow() {
  local d=$1
  echo "gradients=s=${W}x${H}:r=$FPS:d=$d:c0=0xffb3de:c1=0xb3e0ff:c2=0xfff7b3:c3=0xc2ffb3:n=4:speed=0.015:seed=11,hue=h=12*t[bg];"
  still arcs "${W}x${H}" "r='st(0,6-floor((hypot(X-320,Y-400)-160)/22));255*lt(ld(0),3)+60*eq(ld(0),3)+40*eq(ld(0),4)+95*eq(ld(0),5)+170*eq(ld(0),6)':g='st(0,6-floor((hypot(X-320,Y-400)-160)/22));50*eq(ld(0),0)+150*eq(ld(0),1)+225*eq(ld(0),2)+200*eq(ld(0),3)+130*eq(ld(0),4)+70*eq(ld(0),5)+90*eq(ld(0),6)':b='st(0,6-floor((hypot(X-320,Y-400)-160)/22));60*eq(ld(0),0)+30*eq(ld(0),1)+60*eq(ld(0),2)+90*eq(ld(0),3)+230*eq(ld(0),4)+200*eq(ld(0),5)+220*eq(ld(0),6)':a='255*between(hypot(X-320,Y-400),160,313)'"
  still clouds "${W}x${H}" "r=255:g=255:b=255:a='255*gt(lt(hypot(X-95,Y-330),48)+lt(hypot(X-150,Y-345),38)+lt(hypot(X-45,Y-350),36)+lt(hypot(X-545,Y-330),48)+lt(hypot(X-490,Y-345),38)+lt(hypot(X-595,Y-350),36),0)'"
  echo "[bg][arcs]overlay=x=0:y='10*sin(2*PI*t/3)':shortest=1[s1];"
  echo "[s1][clouds]overlay=x='6*sin(2*PI*t/5)':y=0:shortest=1,$(title "Lliwiau’r Enfys" "Rainbow Colours")[v];"
  tune "C5 E5 G5 E5 | C5 E5 G5:2 | A5 G5 E5 C5 | D5 E5 C5:2 | E5 F5 G5 A5 | G5 F5 E5:2 | D5 E5 F5 D5 | C5:4" \
       "C3:4 C3:4 F3:4 C3:4 C3:4 G3:4 G3:4 C3:4" 0.3 0 "$d"
  echo "[a]"
}

graph_rain() {
  local d=$1
  # Sky, grass with a puddle, a yellow umbrella; the rain misses the space beneath it.
  still scene "${W}x${H}" "r='if(gt(Y,300),70,if(lt(hypot(X-470,Y-250),95)*lt(Y,250),255,120+Y/6))':g='if(gt(Y,300),150+20*lt(hypot((X-200)/3,Y-325),20),if(lt(hypot(X-470,Y-250),95)*lt(Y,250),200,150+Y/5))':b='if(gt(Y,300),80+150*lt(hypot((X-200)/3,Y-325),20),if(lt(hypot(X-470,Y-250),95)*lt(Y,250),40,200+Y/8))':a=255"
  still handle "${W}x${H}" "r=120:g=70:b=40:a='255*(between(X,466,474)*between(Y,250,320)+lt(abs(hypot(X-482,Y-320)-12),4)*gt(Y,320))'"
  echo "color=c=black@0:s=160x90:r=$FPS:d=$d,format=rgba,geq=r=210:g=230:b=255:a='200*eq(mod(X,5),0)*lt(mod(Y+T*(45+15*mod(X*7,3))+X*13,23),2)*(1-between(X,94,141)*gt(Y,39))*lt(Y,76)',scale=${W}:${H}:flags=neighbor[drops];"
  echo "[scene][handle]overlay[s1];[s1][drops]overlay=shortest=1,$(title "Glaw, Glaw" "Pitter Patter Rain")"
  LOOP=8; word drip "Drip, drop!" 1 3; word splash "Sblash!" 5 7
  echo "[v];"
  tune "E5 G5 A5 G5 | E5 C5 D5:2 | E5 G5 A5 C6 | A5 G5:3 | G5 E5 D5 C5 | D5 E5 G5:2 | A5 G5 E5 D5 | C5:4" \
       "C3:4 A2:4 C3:4 F3:4 C3:4 G3:4 F3:4 C3:4" 0.28 1 "$d"
  echo "[a]"
}

graph_animals() {
  local d=$1
  # Sky, sun, rolling hills and a red barn; a sheep trots along the hill.
  still farm "${W}x${H}" "r='if(gt(Y,250+18*sin(X/70)),90+20*sin(X/23),if(lt(hypot(X-585,Y-165),36),255,if(between(X,60,170)*between(Y,175,262)+lt(Y-130,1.0*abs(X-115)+100)*gt(Y,130+abs(X-115))*lt(Y,176)*between(X,55,175),200,150+Y/4)))':g='if(gt(Y,250+18*sin(X/70)),190+20*sin(X/23),if(lt(hypot(X-585,Y-165),36),215,if(between(X,60,170)*between(Y,175,262)+gt(Y,130+abs(X-115))*lt(Y,176)*between(X,55,175),40+160*between(X,100,130)*between(Y,215,262),205+Y/8)))':b='if(gt(Y,250+18*sin(X/70)),80,if(lt(hypot(X-585,Y-165),36),60,if(between(X,60,170)*between(Y,175,262)+gt(Y,130+abs(X-115))*lt(Y,176)*between(X,55,175),50+200*between(X,100,130)*between(Y,215,262),250)))':a=255"
  still sheep 120x90 "r='255*gt(lt(hypot(X-50,Y-40),26)+lt(hypot(X-30,Y-32),18)+lt(hypot(X-70,Y-32),18)+lt(hypot(X-50,Y-24),18),0)*(1-lt(hypot((X-92)/0.8,Y-34),15))':g='255*gt(lt(hypot(X-50,Y-40),26)+lt(hypot(X-30,Y-32),18)+lt(hypot(X-70,Y-32),18)+lt(hypot(X-50,Y-24),18),0)*(1-lt(hypot((X-92)/0.8,Y-34),15))':b='255*gt(lt(hypot(X-50,Y-40),26)+lt(hypot(X-30,Y-32),18)+lt(hypot(X-70,Y-32),18)+lt(hypot(X-50,Y-24),18),0)*(1-lt(hypot((X-92)/0.8,Y-34),15))+200*lt(hypot(X-96,Y-30),3)':a='255*gt(lt(hypot(X-50,Y-40),26)+lt(hypot(X-30,Y-32),18)+lt(hypot(X-70,Y-32),18)+lt(hypot(X-50,Y-24),18)+lt(hypot((X-92)/0.8,Y-34),15)+between(X,34,40)*between(Y,55,86)+between(X,62,68)*between(Y,55,86),0)'"
  echo "color=c=0x87ceeb:s=${W}x${H}:r=$FPS:d=$d[sky];[sky][farm]overlay=shortest=1[s1];"
  echo "[s1][sheep]overlay=x='mod(55*t,W+w)-w':y='238-6*abs(sin(3*PI*t))',$(title "Anifeiliaid y Fferm" "Farm Animals")"
  LOOP=10; word moo "Mw! Moo!" 0.3 2.2; word baa "Me! Baa!" 2.8 4.7; word oink "Soch! Oink!" 5.3 7.2; word quack "Cwac! Quack!" 7.8 9.7
  echo "[v];"
  tune "C5 D5 F5 F5 | A5 G5 F5:2 | D6 C6 A5 F5 | G5 A5 F5:2 | F5 A5 C6 A5 | A#5 A5 G5:2 | A#5 A5 G5 E5 | F5:4" \
       "F3:4 F3:4 A#2:4 F3:4 F3:4 C3:4 C3:4 F3:4" 0.27 1 "$d"
  echo "[a]"
}

graph_sea() {
  local d=$1
  # Rolling waves under a pale sky; two fish swim through them.
  echo "color=c=black:s=160x90:r=$FPS:d=$d,format=rgb24,geq=r='if(lt(Y,20+2*sin(X/9+T*1.5)),200,20+40*gt(sin(X/7+Y/3-T*2.2)+sin(X/13-T*1.3),1.2))':g='if(lt(Y,20+2*sin(X/9+T*1.5)),235,min(255,110+Y+70*gt(sin(X/7+Y/3-T*2.2)+sin(X/13-T*1.3),1.2)))':b='if(lt(Y,20+2*sin(X/9+T*1.5)),255,200+40*gt(sin(X/7+Y/3-T*2.2)+sin(X/13-T*1.3),1.2))',scale=${W}:${H}:flags=bicubic[waves];"
  still fish 110x60 "r=255:g='150+60*lt(hypot(X-70,Y-30),8)-150*lt(hypot(X-78,Y-26),4)':b='40+160*lt(hypot(X-70,Y-30),8)-40*lt(hypot(X-78,Y-26),4)':a='255*gt(lt(hypot((X-62)/1.6,Y-30),18)+lt(abs(Y-30),(35-X)*0.9)*gt(X,5)*lt(X,35),0)'"
  echo "[fish]split[f1][f2];[f2]hue=h=200,hflip[f2b];"
  echo "[waves][f1]overlay=x='mod(70*t,W+w)-w':y='190+30*sin(2*PI*t/4)':shortest=1[s1];"
  echo "[s1][f2b]overlay=x='W-mod(45*t+300,W+w)':y='260+20*sin(2*PI*t/5)',$(title "Tonnau’r Môr" "Waves of the Sea")"
  LOOP=12; word splish "Sblish, sblash!" 4 7
  echo "[v];"
  tune "G5:2 B5 | D6:2 B5 | A5:2 G5 | E5:3 | G5:2 A5 | B5:2 G5 | A5 G5 E5 | D5:3 | D5:2 E5 | G5:2 A5 | B5 A5 G5 | A5:3 | B5:2 A5 | G5:2 E5 | D5 E5 A4 | G4:3" \
       "G3:3 G3:3 C3:3 C3:3 G3:3 G3:3 C3:3 D3:3 G3:3 C3:3 G3:3 D3:3 G3:3 C3:3 D3:3 G3:3" 0.34 0 "$d"
  echo "[a]"
}

graph_counting() {
  local d=$1 i
  # One star more every 2.4 seconds up to ten, with the number and its names.
  echo "gradients=s=${W}x${H}:r=$FPS:d=$d:c0=0x3b1f7a:c1=0x5a7fe0:c2=0x9b59d0:n=3:speed=0.01:seed=5[bg];"
  still star 56x56 "r=255:g=220:b=60:a='255*lt(hypot(X-28,Y-28),26*(0.62+0.38*cos(5*atan2(Y-28,X-28)+PI/2)))'"
  echo "[star]split=10[t0][t1][t2][t3][t4][t5][t6][t7][t8][t9];"
  local prev=bg
  for i in 0 1 2 3 4 5 6 7 8 9; do
    echo "[$prev][t$i]overlay=x=$((30 + i * 60)):y='300+8*sin(2*PI*t+$i)':shortest=1:enable='gte(t,$i*2.4)'[c$i];"
    prev=c$i
  done
  printf '%%{eif:min(10,floor(t/2.4)+1):d}' >"$WORK/number.txt"
  printf "[c9]%s,drawtext=fontfile=%s:textfile=%s:fontsize=120:fontcolor=0xffe66d:borderw=6:bordercolor=0x5a2d82:x=(w-text_w)/2:y=140"     "$(title "Cyfrif i Ddeg" "Count to Ten")" "$FONT" "$WORK/number.txt"
  local cy=(un dau tri pedwar pump chwech saith wyth naw deg) en=(one two three four five six seven eight nine ten)
  LOOP=1000
  for i in 0 1 2 3 4 5 6 7 8 9; do
    local to; to=$(calc "$i * 2.4 + 2.4"); [ "$i" = 9 ] && to=1000
    word "n$i" "${cy[$i]} · ${en[$i]}" "$(calc "$i * 2.4")" "$to" 34 262
  done
  echo "[v];"
  tune "C5 D5 E5 F5 | G5 A5 B5 C6 | C6 B5 A5 G5 | F5 E5 D5 C5 | E5:2 G5:2 | C6:2 G5:2 | A5 G5 F5 D5 | C5:4" \
       "C3:4 G2:4 C3:4 G2:4 C3:4 C3:4 F3:4 C3:4" 0.3 1 "$d"
  echo "[a]"
}

graph_train() {
  local d=$1
  # Hills, a railway line and a little train chugging along it.
  still land "${W}x${H}" "r='if(between(Y,292,298),110,if(gt(Y,298),90,if(gt(Y,220+30*sin(X/90)),120,150+Y/3)))':g='if(between(Y,292,298),80,if(gt(Y,298),170,if(gt(Y,220+30*sin(X/90)),200,200+Y/6)))':b='if(between(Y,292,298),60,if(gt(Y,298),80,if(gt(Y,220+30*sin(X/90)),110,255)))':a=255"
  still train 330x110 "r='if(lt(hypot(X-40,Y-95),13)+lt(hypot(X-85,Y-95),13)+lt(hypot(X-160,Y-95),13)+lt(hypot(X-200,Y-95),13)+lt(hypot(X-265,Y-95),13)+lt(hypot(X-305,Y-95),13),40,if(lt(X,120),230*between(Y,40,90)+60*between(X,70,110)*between(Y,15,40)+40*between(X,20,40)*between(Y,10,40),if(lt(X,230),60,250)))':g='if(lt(hypot(X-40,Y-95),13)+lt(hypot(X-85,Y-95),13)+lt(hypot(X-160,Y-95),13)+lt(hypot(X-200,Y-95),13)+lt(hypot(X-265,Y-95),13)+lt(hypot(X-305,Y-95),13),40,if(lt(X,120),50*between(Y,40,90)+60*between(X,70,110)*between(Y,15,40)+40*between(X,20,40)*between(Y,10,40),if(lt(X,230),130,200)))':b='if(lt(hypot(X-40,Y-95),13)+lt(hypot(X-85,Y-95),13)+lt(hypot(X-160,Y-95),13)+lt(hypot(X-200,Y-95),13)+lt(hypot(X-265,Y-95),13)+lt(hypot(X-305,Y-95),13),40,if(lt(X,120),60*between(Y,40,90)+200*between(X,70,110)*between(Y,15,40)+40*between(X,20,40)*between(Y,10,40),if(lt(X,230),230,60)))':a='255*gt(lt(hypot(X-40,Y-95),13)+lt(hypot(X-85,Y-95),13)+lt(hypot(X-160,Y-95),13)+lt(hypot(X-200,Y-95),13)+lt(hypot(X-265,Y-95),13)+lt(hypot(X-305,Y-95),13)+between(X,5,120)*between(Y,40,90)+between(X,70,110)*between(Y,15,40)+between(X,20,40)*between(Y,10,40)+between(X,130,220)*between(Y,45,88)+between(X,240,325)*between(Y,45,88)+between(X,118,132)*between(Y,70,76)+between(X,218,242)*between(Y,70,76),0)'"
  echo "color=c=black:s=${W}x${H}:r=$FPS:d=$d[base];[base][land]overlay=shortest=1[s1];"
  echo "[s1][train]overlay=x='mod(85*t,W+w)-w':y='186+2*abs(sin(4*PI*t))',$(title "Y Trên Bach" "The Little Train")"
  LOOP=8; word chug "Tshwc, tshwc!" 1.5 3.5 56 150; word toot "Tŵt, tŵt!" 5 7 56 150
  echo "[v];"
  tune "C5 C5 E5 G5 | G5 E5 C5:2 | D5 D5 F5 A5 | A5 F5 D5:2 | E5 G5 C6 G5 | F5 A5 D6 B5 | C6 G5 E5 G5 | C6:2 R:2" \
       "C3:4 C3:4 G2:4 G2:4 C3:4 F3:4 G3:4 C3:4" 0.25 1 "$d"
  echo "[a]"
}

graph_bedtime() {
  local d=$1
  # A deep blue night with twinkling stars and a smiling crescent moon.
  echo "color=c=black:s=160x90:r=$FPS:d=$d,format=rgb24,geq=r='20+Y/3+200*gt(mod(sin(X*12.9898+Y*78.233)*43758.5453,1),0.975)*(0.6+0.4*sin(T*2+X))':g='25+Y/2+200*gt(mod(sin(X*12.9898+Y*78.233)*43758.5453,1),0.975)*(0.6+0.4*sin(T*2+X))':b='80+Y+150*gt(mod(sin(X*12.9898+Y*78.233)*43758.5453,1),0.975)*(0.6+0.4*sin(T*2+X))',scale=${W}:${H}:flags=neighbor[sky];"
  still moon 160x160 "r=255:g=240:b=170:a='255*lt(hypot(X-80,Y-80),60)*gt(hypot(X-105,Y-62),52)'"
  echo "[sky][moon]overlay=x=440:y='130+6*sin(2*PI*t/6)':shortest=1,$(title "Cân Amser Gwely" "Bedtime Song")"
  LOOP=14; word night "Nos da! Good night!" 8 13 44 250
  echo ",hue=s=0.9+0.1*sin(2*PI*t/7)[v];"
  tune "G5 E5 C5:2 | A5 G5 E5:2 | F5 E5 D5 C5 | D5:4 | G5 E5 C5:2 | A5 G5 E5:2 | F5 D5 B4 D5 | C5:4" \
       "C3:4 F3:4 G2:4 G2:4 C3:4 F3:4 G2:4 C3:4" 0.5 0 "$d"
  echo "[a]"
}

# ---------------------------------------------------------------- encoding

# encode SONG SECONDS KEYFRAME-SECONDS OUT.mp4: H.264 main + AAC, yuv420p, index at the front.
encode() {
  local song=$1 seconds=$2 key=$3 out=$4 graph="$WORK/$1.graph"
  "graph_$song" "$seconds" >"$graph"
  ffmpeg -hide_banner -loglevel error -nostdin -y -filter_complex_script "$graph" -map "[v]" -map "[a]" \
    -t "$seconds" -c:v libx264 -profile:v main -preset medium -crf 26 -maxrate 480k -bufsize 960k \
    -pix_fmt yuv420p -r "$FPS" -g $((key * FPS)) -keyint_min $((key * FPS)) -sc_threshold 0 \
    -c:a aac -b:a 64k -ac 1 -ar 44100 -map_metadata -1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact \
    -movflags +faststart "$out"
}

made=0

shipped() { # NAME SECONDS
  local out="data/video/song_$1.mp4"
  [ "$FORCE" = 0 ] && [ -f "$out" ] && return
  mkdir -p data/video
  echo "make-songs: $out"
  encode "$1" "$2" 2 "$WORK/$1.mp4"
  mv "$WORK/$1.mp4" "$out"
  made=$((made + 1))
}

streamed() { # NAME SECONDS
  local dir="content/video/$1" mp4="content/video/android/$1.mp4"
  if [ "$FORCE" = 1 ] || [ ! -f "$dir/index.m3u8" ] || [ ! -f "$mp4" ]; then
    echo "make-songs: $mp4, $dir/"
    encode "$1" "$2" 3 "$WORK/$1.mp4"
    mkdir -p "$WORK/$1.hls" content/video/android
    ffmpeg -hide_banner -loglevel error -nostdin -y -i "$WORK/$1.mp4" -c copy -map 0 -f hls -hls_time 3 \
      -hls_playlist_type vod -hls_segment_filename "$WORK/$1.hls/seg%03d.ts" -fflags +bitexact "$WORK/$1.hls/index.m3u8"
    rm -rf "$dir"
    mv "$WORK/$1.hls" "$dir"
    mv "$WORK/$1.mp4" "$mp4"
    made=$((made + 1))
  fi
}

shipped rainbow 22
shipped rain 21
shipped animals 24
streamed sea 33
streamed counting 30
streamed train 27
streamed bedtime 36

[ "$made" = 0 ] && echo "make-songs: all songs present (--force remakes them)"
exit 0
