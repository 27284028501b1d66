#!/usr/bin/env bash
# Snappy streams from the reference library (python3-snappy, which links
# Debian's libsnappy), for the inputs the Snappy tests round-trip; and, after
# those tests wrote Tavrin's own streams, the check that the reference
# decompresses them to the same inputs.
# Usage: make_snappy_fixtures.sh OUTDIR          (make)
#        make_snappy_fixtures.sh OUTDIR check    (check Tavrin's streams in OUTDIR/ours)
set -euo pipefail
out="$1"
mkdir -p "$out/ours"
# Debian's own Python: python3-snappy is installed for it, not for another python3 on the PATH.
/usr/bin/python3 - "$out" "${2:-make}" <<'PY'
import os, random, sys
try:
    import snappy
except ImportError:
    sys.exit("python3-snappy is not installed (run scripts/install-deps.sh)")
out, mode = sys.argv[1], sys.argv[2]
rng = random.Random(20261217)
noise = bytes(rng.getrandbits(8) for _ in range(100_000))
text = b"".join(b"frame %d of the render, instance demo_scene-0\n" % (i % 97) for i in range(5000))
# Something like a DXT texture: runs of one block, a gradient, noise.
blocks = (bytes([0x10, 0x84, 0x10, 0x84, 0, 0, 0, 0]) * 4000 + bytes(range(256)) * 200 + noise[:30000])
big = (noise * 41)[: 4 * 1024 * 1024 // 2] + b"\x00" * (4 * 1024 * 1024 // 2)
inputs = {
    "empty": b"",
    "one-byte": b"x",
    "hello": b"Hello",
    "abcd-25": b"abcd" * 25,
    "incompressible": noise,
    "long-run": b"A" * 70000,
    "text": text,
    "texture": blocks,
    "four-megabytes": big,
}
if mode == "make":
    for name, data in inputs.items():
        open(os.path.join(out, name + ".bin"), "wb").write(data)
        open(os.path.join(out, name + ".ref.snappy"), "wb").write(snappy.compress(data))
    open(os.path.join(out, "names.txt"), "w").write("\n".join(inputs) + "\n")
else:
    for name, data in inputs.items():
        ours = open(os.path.join(out, "ours", name + ".snappy"), "rb").read()
        back = snappy.decompress(ours)
        assert back == data, name
        print("%-15s %8d bytes -> ours %8d, reference %8d" % (name, len(data), len(ours), len(snappy.compress(data))))
PY
