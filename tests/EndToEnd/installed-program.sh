#!/usr/bin/env bash
# Runs the installed editor as a user would: installs the build into a temporary prefix and
# starts tolva-md in a display server, session bus and XDG folders of its own, then drives it
# with real key presses through the display server (xdotool) and checks the files on disk.
#
#   installed-program.sh BUILD_DIR session   open, type, save, modes, exports, second start, quit
#   installed-program.sh BUILD_DIR crash     typed text survives SIGKILL and comes back
set -euo pipefail
build=$1
scenario=$2

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  if [ -n "${DISPLAY:-}" ]; then import -window root "$work/failure.png" 2>/dev/null && \
    cp "$work/failure.png" "${TMPDIR:-/tmp}/tolva-md-e2e-$scenario-failure.png" || true; fi
  [ -f "$work/app.log" ] && tail -n 30 "$work/app.log" >&2
  exit 1
}
# Waits up to $1 seconds for the command after it to succeed.
waitFor() {
  local limit=$1; shift
  local end=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.2
  done
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for entry in "$prefix"/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "$entry does not validate"
done

# The user's own folders.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state \
  XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime
export XDG_DATA_DIRS=$prefix/share:/usr/local/share:/usr/share
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset TOLVA_MD_RESOURCES GTK_A11Y GSETTINGS_BACKEND
export GDK_BACKEND=x11

# A display of its own (no window manager) and a session bus of its own.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 number <&3 || fail "no display server"
export DISPLAY=:$number
# The bus knows only the installed program's service: no accessibility bus, no portal, no
# settings service, as on a bare session.
cat >"$work/session.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/runtime</listen>
  <servicedir>$prefix/share/dbus-1/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
eval "$(dbus-daemon --config-file="$work/session.conf" --fork --print-address=1 --print-pid=1 |
  { read -r address; read -r pid; echo "DBUS_SESSION_BUS_ADDRESS='$address' busPid=$pid"; })"
export DBUS_SESSION_BUS_ADDRESS
pids+=("$busPid")

app=$prefix/bin/tolva-md
docs=$work/docs
mkdir -p "$docs"

start() {
  "$app" "$@" >>"$work/app.log" 2>&1 &
  appPid=$!
  export appPid
  pids+=("$appPid")
}
# The window whose title is exactly $1.
windowNamed() { xdotool search --onlyvisible --name "^$1\$" | head -n 1; }
waitWindow() {
  waitFor 30 windowNamed "$1" || fail "no window \"$1\""
  win=$(windowNamed "$1")
  xdotool windowfocus --sync "$win"
  sleep 0.3
}
keys() { xdotool key --clearmodifiers --delay 60 "$@"; sleep 0.3; }
typeText() { xdotool type --clearmodifiers --delay 30 "$1"; sleep 0.3; }
# A visible window of the program other than window $1 (a dialog over it).
otherWindow() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$appPid" 2>/dev/null); do
    [ "$id" != "$1" ] && xdotool getwindowgeometry "$id" >/dev/null 2>&1 && { echo "$id"; return 0; }
  done
  return 1
}
fileHolds() { grep -qF -- "$2" "$1"; }
# The state of a window action, through the session bus.
actionState() {
  gdbus call --session --dest org.tolvamd.TolvaMd --object-path "/org/tolvamd/TolvaMd/window/$1" \
    --method org.gtk.Actions.Describe "$2"
}
activateWindowAction() {
  gdbus call --session --dest org.tolvamd.TolvaMd --object-path "/org/tolvamd/TolvaMd/window/$1" \
    --method org.gtk.Actions.Activate "$2" '[]' '{}' >/dev/null
}
# Answers the visible file chooser with a full path.
chooseFile() {
  waitFor 20 xdotool search --onlyvisible --name "$1" || fail "no file chooser \"$1\""
  local chooser
  chooser=$(xdotool search --onlyvisible --name "$1" | head -n 1)
  xdotool windowfocus --sync "$chooser"
  sleep 0.5
  keys ctrl+a
  typeText "$2"
  keys Return
}

case $scenario in
session)
  printf '# Trip\n\nDay one.\n' >"$docs/trip.md"
  start "$docs/trip.md"
  waitWindow trip.md
  keys ctrl+End
  typeText "Typed by keys."
  waitFor 5 windowNamed '\*trip.md' || fail "the title does not show the change"
  # Closing asks first; Escape answers Cancel and the window stays.
  keys ctrl+w
  waitFor 10 otherWindow "$win" || fail "closing with changes did not ask"
  xdotool windowfocus --sync "$(otherWindow "$win")"
  sleep 0.3
  keys Escape
  waitFor 10 bash -c "$(declare -f otherWindow); ! otherWindow $win" || fail "Escape left the question open"
  waitWindow '\*trip.md'
  keys ctrl+s
  waitFor 10 fileHolds "$docs/trip.md" "Typed by keys." || fail "Ctrl+S did not save"
  fileHolds "$docs/trip.md" "Day one." || fail "the saved file lost text"
  waitWindow trip.md

  keys ctrl+slash
  waitFor 5 bash -c "$(declare -f actionState); actionState 1 mode | grep -q \"'code'\"" ||
    fail "Ctrl+/ did not switch to the code mode"
  keys ctrl+alt+slash
  waitFor 5 bash -c "$(declare -f actionState); actionState 1 mode | grep -q \"'split'\"" ||
    fail "Ctrl+Alt+/ did not switch to the split mode"
  sleep 1
  command -v import >/dev/null && import -window root "${TOLVA_E2E_SHOTS:-$work}/split.png"

  activateWindowAction 1 export-html
  chooseFile "Export as HTML" "$docs/trip-out.html"
  waitFor 20 test -s "$docs/trip-out.html" || fail "no HTML export"
  fileHolds "$docs/trip-out.html" "Typed by keys." || fail "the HTML export lacks the text"
  activateWindowAction 1 export-pdf
  chooseFile "Export as PDF" "$docs/trip-out.pdf"
  waitFor 60 pdfinfo "$docs/trip-out.pdf" || fail "no PDF export"
  pdfinfo "$docs/trip-out.pdf" | grep -q "595 x 842 pts" || fail "the PDF is not A4"
  pdftotext "$docs/trip-out.pdf" - | grep -q "Typed by keys." || fail "the PDF lacks the text"

  # A second start hands its file to the running program and ends.
  printf 'second\n' >"$docs/second.md"
  timeout 20 "$app" "$docs/second.md" >>"$work/app.log" 2>&1 || fail "the second start failed"
  waitWindow second.md
  kill -0 "$appPid" || fail "the first program has gone"

  # Ctrl+O asks for files to open.
  printf 'third\n' >"$docs/third.md"
  keys ctrl+o
  waitFor 20 xdotool search --onlyvisible --name "^Open\$" || fail "Ctrl+O showed no file chooser"
  xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Open$' | head -n 1)"
  sleep 0.5
  typeText "$docs/third.md"  # a leading slash opens the location entry
  sleep 0.5
  keys Return
  waitWindow third.md
  keys ctrl+w
  waitFor 10 bash -c "[ -z \"\$(xdotool search --onlyvisible --name '^third.md\$')\" ]" ||
    fail "Ctrl+W did not close an unmodified window"

  keys ctrl+q
  waitFor 20 bash -c "! kill -0 $appPid" || fail "Ctrl+Q did not quit"
  grep -q '"trip.md"\|trip.md' "$XDG_STATE_HOME/tolva-md/session.json" ||
    fail "the session was not recorded"
  [ "$(cat "$docs/second.md")" = "second" ] || fail "second.md changed"

  # Started by the desktop through the session bus, the program reopens the last session:
  # both windows, trip.md in split mode.
  gapplication launch org.tolvamd.TolvaMd >>"$work/app.log" 2>&1 || fail "gapplication launch failed"
  waitWindow trip.md
  waitWindow second.md
  waitFor 5 bash -c "$(declare -f actionState); for n in 1 2; do actionState \$n mode; done | grep -q \"'split'\"" ||
    fail "the reopened window lost its mode"
  keys ctrl+q
  waitFor 20 bash -c "! gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.GetNameOwner org.tolvamd.TolvaMd" ||
    fail "Ctrl+Q did not quit the activated program"
  ;;

crash)
  printf 'saved text\n' >"$docs/notes.md"
  start "$docs/notes.md"
  waitWindow notes.md
  keys ctrl+End
  typeText "titled draft words"
  keys ctrl+n
  waitWindow Untitled
  typeText "untitled draft words"
  waitFor 5 windowNamed '\*Untitled' || fail "the untitled window does not show the change"
  sleep 2.5  # drafts are kept within two seconds of the last edit
  kill -KILL "$appPid"
  wait "$appPid" 2>/dev/null || true
  [ "$(cat "$docs/notes.md")" = "saved text" ] || fail "the file changed without a save"

  start
  waitWindow '\*notes.md'
  waitWindow '\*Untitled'
  # Both texts are back: save each and read the files.
  waitWindow '\*notes.md'
  keys ctrl+s
  waitFor 10 fileHolds "$docs/notes.md" "titled draft words" || fail "the titled draft did not come back"
  waitWindow '\*Untitled'
  keys ctrl+s
  chooseFile "Save As" "$docs/untitled.md"
  waitFor 10 fileHolds "$docs/untitled.md" "untitled draft words" ||
    fail "the untitled draft did not come back"
  waitFor 5 bash -c "[ -z \"\$(ls -A '$XDG_STATE_HOME/tolva-md/drafts')\" ]" ||
    fail "saved drafts were left behind"
  keys ctrl+q
  waitFor 20 bash -c "! kill -0 $appPid" || fail "Ctrl+Q did not quit"
  ;;
*)
  fail "unknown scenario $scenario"
  ;;
esac
echo "PASS: $scenario"
