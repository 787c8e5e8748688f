#!/bin/bash
# Takes the README's screenshots: each scene, the black screen, the screen
# timer, markup and the settings tabs, from `presenter --demo` on a private X
# display with a compositor, and writes them 800 px wide into OUTPUT_DIR.
# The Share tab needs a clicker whose firmware shares and a share service:
# a simulated one (the tests' clicker_script beside the executable) and an
# address that is never reached.
# Usage: tools/screenshots.sh [PRESENTER [OUTPUT_DIR]]
#   (defaults: build/presenter, resources/screenshots)
# SCREENSHOTS_LANGUAGE=zh_CN takes them in Chinese (default: en).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
presenter=$(realpath "${1:-$root/build/presenter}")
output=$(realpath -m "${2:-$root/resources/screenshots}")
mkdir -p "$output"
if [[ -z ${PRESENTER_SCREENSHOTS_INNER:-} ]]; then
    export PRESENTER_SCREENSHOTS_INNER=1 XVFB_COMPOSITOR=1
    exec bash "$root/tests/support/with-xvfb.sh" bash "$root/tools/screenshots.sh" "$presenter" "$output"
fi

# On the private display, with the private home of with-xvfb.sh.
export LANGUAGE=${SCREENSHOTS_LANGUAGE:-en} LANG=C.UTF-8
work=$(mktemp -d)
source "$root/tests/support/background.sh"
cd "$work" # start writes its output files here
trap 'cleanup; rm -rf "$work"' EXIT

shot() { # shot NAME: the whole screen, 800 px wide
    import -window root -resize 800x -dither None -colors 256 "PNG8:$output/$1.png"
    echo "$output/$1.png"
}
until_shown() { # until_shown NAME: until a visible window has that name
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "no window '$1'" >&2
    return 1
}
settle() { sleep 1.5; } # the overlays fade in; a picture, not a check

# A slide on the desktop, for the scenes to work on.
convert -size 1024x768 xc:'#f4f6fa' \
    -fill '#3a94f6' -draw 'rectangle 0,0 1024,130' \
    -fill white -font DejaVu-Sans-Bold -pointsize 46 -annotate +60+86 'Quarterly review' \
    -fill '#262b3b' -font DejaVu-Sans -pointsize 30 \
    -annotate +80+230 '• Revenue up 12 %% on last year' \
    -annotate +80+300 '• Three new regional offices' \
    -annotate +80+370 '• Customer satisfaction at 94 %%' \
    -fill '#f5a623' -draw 'rectangle 620,470 690,700' -fill '#3a94f6' -draw 'rectangle 710,540 780,700' \
    -fill '#2ed14b' -draw 'rectangle 800,420 870,700' "$work/slide.png"
display -title Slide "$work/slide.png" &
pids+=($!)
until_shown '^Slide$'
wmctrl -r Slide -b add,fullscreen
sleep 0.5
# display's small pan window, shown while the slide did not fit.
for w in $(xdotool search --onlyvisible --name '^Pan' 2>/dev/null); do xdotool windowunmap "$w"; done


start app "$presenter" --demo
demo_title='^Demo clicker'
[[ $LANGUAGE == zh* ]] && demo_title='^演示翻页笔'
until_shown "$demo_title"
demo=$(xdotool search --onlyvisible --name "$demo_title" | head -1)
# Out of the way in the lower right corner.
xdotool windowmove --sync "$demo" 810 330
sleep 3.5 # the splash window goes after its three seconds
click() { # click X Y: relative to the demo window
    xdotool mousemove --window "$demo" "$1" "$2" click 1
}

for scene in spotlight magnifier laser; do
    # Held left of the pad's centre the clicker drifts left, onto the slide.
    xdotool mousemove --window "$demo" 24 113 mousedown 1
    sleep 0.4
    settle
    shot "scene-$scene"
    xdotool mouseup 1
    sleep 0.5
    click 99 252 # next scene
    sleep 0.3
done

"$presenter" --command black-screen
settle
shot black-screen
"$presenter" --command black-screen
"$presenter" --command screen-timer
settle
shot screen-timer
"$presenter" --command black-screen
sleep 1.5

"$presenter" --command markup
sleep 0.5
xdotool mousemove 150 520 mousedown 1
for step in $(seq 1 30); do xdotool mousemove $((150 + step * 12)) $((520 + (step % 10) * 4 - 20)); done
xdotool mouseup 1
settle
shot markup
"$presenter" --command markup
sleep 0.5

"$presenter" --command settings
until_shown '^Presenter$'
settings=$(xdotool search --onlyvisible --name '^Presenter$' | head -1)
sleep 0.5
tab=0
for name in general keys sharing support; do
    if [[ $name != sharing ]]; then
        xdotool mousemove --window "$settings" 64 $((111 + tab * 41)) click 1
        settle
        shot "settings-$name"
    fi
    tab=$((tab + 1))
done
"$presenter" --command quit
for _ in $(seq 50); do xdotool search --onlyvisible --name '^Presenter$' >/dev/null 2>&1 || break; sleep 0.1; done

script=$(dirname "$presenter")/tests/core/clicker_script
printf '[share]\nurl=https://127.0.0.1:9/uld/\nkey=screenshots-only\n' >services.conf
mkfifo clicker.fifo
start shared "$presenter" --receiver sim:clicker.fifo --services services.conf
exec 3>clicker.fifo
"$script" attach status identity:160 status >&3
# A clicker that is on keeps reporting its status.
(while sleep 0.4; do "$script" status || exit; done >&3) &
pids+=($!)
sleep 3.5 # the splash
"$presenter" --command settings
until_shown '^Presenter$'
settings=$(xdotool search --onlyvisible --name '^Presenter$' | head -1)
sleep 0.5
xdotool mousemove --window "$settings" 64 $((111 + 2 * 41)) click 1
settle
shot settings-sharing
"$presenter" --command quit
