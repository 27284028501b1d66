# Sourced by the end-to-end scripts that have OLA's daemon send Art-Net on
# loopback (DMX, timecode, cues). OLA's daemon runs as the user olad, who may
# not enter the folders above the checkout (root's home is 700): its
# configuration is a folder of its own in /tmp that only olad and root enter.

# ola_prepare DIR: every plugin of OLA 0.10 but Art-Net switched off (each by
# a file of its own), Art-Net on the loopback interface, broadcasting, and
# its first output port patched to OLA universe 1.
ola_prepare() {
  local dir="$1" plugin
  for plugin in dummy e131 espnet ftdidmx gpio karate kinet milinst opendmx openpixelcontrol osc pathport renard \
    sandnet shownet spi stageprofi uartdmx usbdmx usbserial dmx4linux nanoleaf; do
    echo "enabled = false" >"$dir/ola-$plugin.conf"
  done
  cat >"$dir/ola-artnet.conf" <<'CONF'
enabled = true
ip = 127.0.0.1
use_loopback = true
always_broadcast = true
use_limited_broadcast = false
CONF
  echo "2-1-O-0 = 1" >"$dir/ola-port.conf"
  chown -R olad "$dir"
  # What OLA cannot read it ignores, sending nowhere: say so now, not as a timeout.
  setpriv --reuid=olad --regid=olad --init-groups test -r "$dir/ola-port.conf" -a -w "$dir" ||
    fail "OLA's daemon (user olad) cannot read and write its configuration folder $dir"
}

# ola_start DIR LOG: starts the daemon on that configuration, its output in
# LOG; its process id in OLAD and added to pids.
ola_start() {
  setpriv --reuid=olad --regid=olad --init-groups olad --no-http --no-register-with-dns-sd -c "$1" -l 3 >>"$2" 2>&1 &
  OLAD=$!
  pids+=("$OLAD")
}
