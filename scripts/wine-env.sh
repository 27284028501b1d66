# Sourced by the other scripts: the private Wine set-up every run uses.
# BUILD_DIR must be set by the caller.
export WINEPREFIX="${WINEPREFIX:-$BUILD_DIR/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# Wine takes the ANSI code page from the locale: fixed here (1252), so what
# fits it does not depend on the machine.
export LC_ALL=C.UTF-8

# Creates the prefix once: Wine then handles focus and closes windows itself,
# which is what lets the tests drive windows without a window manager. A
# program that crashes ends at once instead of waiting on Wine's crash dialog
# for a click nobody will make. The stamp file says which of these settings a
# prefix already has, so an older prefix gets the newer ones too. A font with
# Cyrillic and CJK goes into the Fonts folder, where Tavrin looks for glyphs
# its built-in font lacks.
wine_prepare_prefix() {
  local stamp="$WINEPREFIX/.tavrin-prefix-3"
  [ -f "$stamp" ] && return 0
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
  fi
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$WINEPREFIX/drive_c/windows/Fonts/"
  wineserver -w
  touch "$stamp"
}

# Starts Xvfb on the first free display from $1 on, exports DISPLAY and sets
# xvfb_pid, so the caller can stop it by that process id.
start_private_xvfb() {
  local n
  for n in $(seq "$1" $(($1 + 49))); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
  # -r: no auto-repeat. A key the tests hold across slow frames (a loaded
  # machine) would otherwise press itself again after 660 ms: a second step,
  # a window toggled open and shut again.
  Xvfb ":$n" -r -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
}

# Runs a program of ours that prints whenever it runs (tavrin-check prints a
# summary or why it cannot run, and exits 1 only after failed checks),
# stdout and stderr together on stdout; returns its exit code. Exit code 1
# with nothing printed is then no run of the program: it is a start Wine
# failed, which with Wine's messages off says nothing (seen about once in a
# thousand starts beside busy loops; its cause is not found). That start is
# said on stderr and made once more; any other outcome is the program's own.
wine_printing() {
  local said code attempt
  said=$(mktemp)
  for attempt in 1 2; do
    wine "$@" >"$said" 2>&1 </dev/null
    code=$?
    { [ "$code" != 1 ] || [ -s "$said" ]; } && break
    echo "note: Wine did not start $(basename "$1") (exit code 1, nothing printed); once more" >&2
  done
  cat "$said"
  rm -f "$said"
  return "$code"
}

# Ends the prefix's programs and the private Xvfb (if one was started): the
# EXIT trap of the scripts that run programs.
stop_wine_and_xvfb() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
