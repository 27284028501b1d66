#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into OUTDIR/<target>/, from what the
tests already make: real OSC and DMX packets (built as the senders do),
Snappy streams from the reference library, ffmpeg's movies and HAP frames,
block libraries the build made, value texts and sessions. Usage:
make_seeds.py OUTDIR CLIPS_DIR BIN_DIR"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from dmx_send import artdmx, sacn  # noqa: E402


def osc_string(s):
    b = s.encode() + b"\0"
    return b + b"\0" * (-len(b) % 4)


def osc_message(address, *args):
    tags, data = ",", b""
    for a in args:
        if isinstance(a, float):
            tags, data = tags + "f", data + struct.pack(">f", a)
        elif isinstance(a, int):
            tags, data = tags + "i", data + struct.pack(">i", a)
        elif isinstance(a, bytes):
            tags, data = tags + "b", data + struct.pack(">i", len(a)) + a + b"\0" * (-len(a) % 4)
        else:
            tags, data = tags + "s", data + osc_string(a)
    return osc_string(address) + osc_string(tags) + data


def osc_bundle(*messages):
    out = osc_string("#bundle") + struct.pack(">Q", 1)
    for m in messages:
        out += struct.pack(">i", len(m)) + m
    return out


def main():
    out, clips, bin_dir = sys.argv[1:4]

    def put(target, name, data):
        os.makedirs(os.path.join(out, target), exist_ok=True)
        with open(os.path.join(out, target, name), "wb") as f:
            f.write(data)

    speed = osc_message("/tavrin/0/speed", 0.5)
    put("osc", "speed", speed)
    put("osc", "tint", osc_message("/tavrin/1/tint", 1.0, 0.0, 0.5, 1.0))
    put("osc", "mode", osc_message("/tavrin/0/mode", "Hard"))
    put("osc", "transport", osc_message("/tavrin/time", 12.5))
    put("osc", "blob", osc_message("/tavrin/0/caption", b"bytes"))
    put("osc", "bundle", osc_bundle(speed, osc_bundle(osc_message("/tavrin/play"), osc_message("/tavrin/rate", 25))))

    put("dmx", "artdmx", artdmx(1, [255, 128, 0, 7], 3))
    put("dmx", "artdmx-512", artdmx(0x7FFF, list(range(256)) * 2, 0))
    put("dmx", "sacn", sacn(7, [10, 20, 30], 5, 100, 0x11))
    put("dmx", "sacn-stop", sacn(63999, [1], 9, 200, 0x22, terminated=True))
    for text in ("artnet:1", "sacn:7", "artnet:32767"):
        put("dmx", text.replace(":", "-"), text.encode())

    import snappy
    for name, data in (("text", b"Tavrin renders blocks. " * 40), ("zeros", bytes(5000)), ("mixed", bytes(range(256)) * 9)):
        put("snappy", name, snappy.compress(data))

    for name in sorted(os.listdir(clips)):
        path = os.path.join(clips, name)
        if name.endswith((".mov", ".mp4")):
            put("quicktime", name, open(path, "rb").read())
        if name.endswith(".hapframe"):
            # The target's first two bytes say the size: 64 x 48 is (15, 11).
            put("hap", name, bytes([15, 11]) + open(path, "rb").read())

    for name in ("null_block.qvbdll", "faulty_none.qvbdll", "block_x86.qvbdll"):
        path = os.path.join(bin_dir, name)
        if os.path.exists(path):
            put("pe", name, open(path, "rb").read())
    put("pe", "not-a-dll", b"MZ" + bytes(62))

    for i, text in enumerate(("0.5", "1, 0, 0.5, 1", "0, 1.5, 0, 0, 0, 0, 1", "2", "Hard", "hello, world", "shot_0001.png",
                              "frame123", "-1e9", "nan, inf", "Soft, Hard, Loud")):
        put("values", "text-%d" % i, text.encode())

    for name, (h, m, s, f, kind) in {"ebu": (1, 2, 10, 5, 1), "film-last": (23, 59, 59, 23, 0),
                                      "df-minute": (0, 1, 0, 2, 2), "smpte": (10, 0, 0, 29, 3)}.items():
        put("timecode", name, b"Art-Net\0" + struct.pack("<H", 0x9700) + bytes([0, 14, 0, 0, f, s, m, h, kind]))
    for text in ("01:00:00:00", "00:01:00;02", "23:59:59:29"):
        put("timecode", "text-" + text.replace(":", "-").replace(";", "-"), text.encode())

    # The first few frames of libltc's LTC, each as a WAV whose sizes say more than it holds (a cut file).
    ltc = os.path.join(clips, "ltc")
    for name in sorted(os.listdir(ltc)) if os.path.isdir(ltc) else []:
        if name.endswith(".wav") and ("25-48000" in name or "29.97-44100" in name):
            put("ltc", name, open(os.path.join(ltc, name), "rb").read()[:16384])

    # Requests as the remote control's clients send them.
    def http(method, target, body=b"", headers=()):
        head = "%s %s HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n" % (method, target)
        for h in headers:
            head += h + "\r\n"
        if body or method != "GET":
            head += "Content-Type: application/json\r\nContent-Length: %d\r\n" % len(body)
        return head.encode() + b"\r\n" + body
    requests = {
        "state": http("GET", "/api/v1/state"),
        "page-token": http("GET", "/?token=secret-token-1"),
        "put-level": http("PUT", "/api/v1/instances/0/properties/level", b'{"value": 2.5}'),
        "put-escaped": http("PUT", "/api/v1/instances/0/properties/fx%2Fgain", b'{"value": [0.25, 0.5, 1]}'),
        "put-layer": http("PUT", "/api/v1/instances/0/layer", b'{"value": "Main"}',
                          ("Origin: http://127.0.0.1:8080", "Authorization: Bearer secret-token-1")),
        "seek": http("POST", "/api/v1/transport/seek", b'{"time": 5}'),
        "cue": http("POST", "/api/v1/cues/2/go", b""),
        "socket-set": http("PUT", "/api/v1/ws",
                           b'{"action": "set", "instance": 0, "property": "level", "value": "0.5"}'),
        "upgrade": http("GET", "/api/v1/ws", b"", ("Upgrade: websocket", "Connection: Upgrade",
                                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==",
                                                   "Sec-WebSocket-Version: 13")),
    }
    for name, data in requests.items():
        put("remote", name, data)

    # Commands by name: the name, a NUL, then its JSON arguments.
    commands = {
        "set-value": b'{"instance": 0, "property": "level", "value": [0.25, 0.5]}',
        "set-image-input": b'{"instance": 0, "input": {"property": "portal", "source": "pattern", "pattern": "bars"}}',
        "set-automation": b'{"instance": 1, "automation": {"property": "level", "shape": "sine", "rate": 0.5}}',
        "set-dmx": b'{"instance": 0, "dmx": {"startAddress": 17, "universe": "artnet:1"}}',
        "render": b'{"folder": "out", "frames": 10, "fps": 25, "format": "hap", "size": 3}',
        "record-cue": b'{"scope": "instance", "instance": 2, "name": "Bright"}',
        "start-remote": b'{"port": 8080, "address": "0.0.0.0", "token": true}',
        "save-frame": b'{"instance": 0, "path": "frame.png"}',
    }
    for name, arguments in commands.items():
        put("commands", name, name.encode() + b"\0" + arguments)

    # MIDI as a surface, a sequencer and a playback machine send it.
    quarter = bytes(b for piece, nibble in enumerate([4, 0, 3, 0, 2, 0, 1, 2]) for b in (0xF1, piece << 4 | nibble))
    midi = {
        "faders": bytes([0xB0, 7, 100, 7, 101, 39, 5, 0xB1, 1, 0]),
        "notes": bytes([0x90, 60, 100, 62, 90, 60, 0, 0x80, 62, 64, 0xE0, 0, 0x40]),
        "clock-inside": bytes([0xFA, 0xB0, 0xF8, 7, 0xF8, 64, 0xFC]),
        "sysex": bytes([0xF0, 0x43, 0x10, 0x4C, 0xF7, 0xC0, 5, 0xD0, 70]),
        "timecode": quarter * 2 + bytes([0xF0, 0x7F, 0x7F, 1, 1, 0x21, 2, 3, 4, 0xF7]),
    }
    def smf(fmt, division, *tracks):
        body = b"".join(b"MTrk" + struct.pack(">I", len(t)) + t for t in tracks)
        return b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division) + body
    end = bytes([0, 0xFF, 0x2F, 0])
    midi["file-tempo"] = smf(0, 96, bytes([0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xB0, 7, 1, 0x60, 7, 2,
                                           0x81, 0x00, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40, 0, 0x90, 60, 100]) + end)
    midi["file-tracks"] = smf(1, 480, bytes([0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20]) + end,
                              bytes([10, 0xC0, 5, 10, 0xE0, 0, 0x40, 0, 0xF0, 3, 0x43, 0x10, 0xF7, 5, 0xF1, 0x12]) + end)
    midi["file-smpte"] = smf(0, 0xE728, bytes([0, 0xB0, 7, 1, 0x83, 0x60, 7, 2]) + end)
    for name, data in midi.items():
        put("midi", name, data)

    # sox's sounds, the first 16 KiB of each (a cut file whose sizes say more than it holds).
    audio = os.path.join(clips, "audio")
    for name in sorted(os.listdir(audio)) if os.path.isdir(audio) else []:
        if name.endswith(".wav"):
            put("wav", name, open(os.path.join(audio, name), "rb").read()[:16384])

    session = open(os.path.join(os.path.dirname(__file__), "seed_session.tavrin"), "rb").read()
    put("session", "every-input", session)
    put("session", "plain", b'{"tavrinSession": 1, "outputWidth": 640, "outputHeight": 360, "blocks": []}')


main()
