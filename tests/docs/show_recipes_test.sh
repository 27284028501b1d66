#!/usr/bin/env bash
# "Trying a show on one machine" and the OLA recipe in docs/using-tavrin.md
# are the ones the tests run: each line a person copies is found, as written,
# where a test uses it, so the docs cannot drift from what is tried.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
doc="$root/docs/using-tavrin.md"
passed=0 failed=0
same() {  # what, the text in the docs, the file a test runs it from, the text there
  if grep -qF -- "$2" "$doc" && grep -qF -- "$4" "$3"; then
    passed=$((passed + 1)); echo "ok    $1"
  else
    failed=$((failed + 1)); echo "FAIL  $1: \"$2\" in the docs, \"$4\" in ${3#$root/}"
  fi
}
xvfb="-r +xinerama -extension RANDR -screen 0 1920x1080x24 -screen 1 1280x720x24 -nolisten tcp"
same "two monitors: the outputs test's display" "Xvfb :5 $xvfb" "$root/tests/e2e/outputs_end_to_end.sh" "Xvfb \":\$n\" $xvfb"
same "no network: the server ended outside, then unshare -n" "wineserver -k; wineserver -w" \
  "$root/scripts/private-network.sh" "wineserver -k 2>/dev/null; wineserver -w"
same "no network: unshare -n" "unshare -n bash -c 'ip link set lo up" "$root/scripts/private-network.sh" "unshare -n bash"
same "a capture device: the private PulseAudio" 'start_private_pulse liveline "Live Line" 2' \
  "$root/scripts/private-pulse.sh" "stop_private_pulse() {"
same "a capture device: the feed" 'python3 tests/e2e/pipe_feed.py song.wav "$pulse/liveline.fifo" 0 loop' \
  "$root/tests/e2e/pipe_feed.py" "Usage: pipe_feed.py FILE.wav FIFO [SILENCE [loop]]"
# OLA: the same plugins switched off, the same Art-Net lines, the same daemon command.
docs_plugins=$(sed -n '/^    for p in dummy/,/; do$/p' "$doc" | tr -d '\\\n' | sed 's/.*for p in //; s/; do.*//' | xargs)
test_plugins=$(sed -n '/for plugin in dummy/,/; do$/p' "$root/tests/e2e/ola-artnet.sh" | tr -d '\\\n' |
  sed 's/.*for plugin in //; s/; do.*//' | xargs)
if [ -n "$docs_plugins" ] && [ "$docs_plugins" = "$test_plugins" ]; then
  passed=$((passed + 1)); echo "ok    OLA: the plugins switched off are the tests' ($(wc -w <<<"$docs_plugins"))"
else
  failed=$((failed + 1)); echo "FAIL  OLA: the docs switch off '$docs_plugins', the tests '$test_plugins'"
fi
for line in "ip = 127.0.0.1" "use_loopback = true" "always_broadcast = true" "use_limited_broadcast = false"; do
  same "OLA: Art-Net's $line" "$line" "$root/tests/e2e/ola-artnet.sh" "$line"
done
same "OLA: its port patched to universe 1" 'echo "2-1-O-0 = 1"' "$root/tests/e2e/ola-artnet.sh" 'echo "2-1-O-0 = 1"'
same "OLA: the daemon as its own user" "setpriv --reuid=olad --regid=olad --init-groups olad --no-http --no-register-with-dns-sd -c" \
  "$root/tests/e2e/ola-artnet.sh" "setpriv --reuid=olad --regid=olad --init-groups olad --no-http --no-register-with-dns-sd -c"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
