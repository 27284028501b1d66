#!/usr/bin/env python3
"""Sends DMX to Tavrin on this machine, for the end-to-end tests: Art-Net
ArtDmx or sACN data packets, to 127.0.0.1 only.

  dmx_send.py artnet|sacn UNIVERSE VALUES [--priority P] [--cid N] [--count N]
              [--interval S] [--terminate] [--sequence-from N]
              [--late VALUES]

VALUES is a comma-separated list of channel values from channel 1. Each packet
is sent `count` times, `interval` seconds apart (a sender repeats its frames);
--late then sends one more with these values numbered 2 before the last, and
--terminate sends sACN's stream-terminated packet last.
"""
import argparse
import socket
import struct
import time


def artdmx(universe, values, sequence):
    data = bytes(values)
    return (b"Art-Net\0" + struct.pack("<H", 0x5000) + struct.pack(">H", 14) + bytes([sequence, 0])
            + struct.pack("<H", universe) + struct.pack(">H", len(data)) + data)


def sacn(universe, values, sequence, priority, cid, terminated=False):
    data = bytes([0]) + bytes(values)
    dmp = struct.pack(">HBBHHH", 0x7000 | (10 + len(data)), 0x02, 0xA1, 0, 1, len(data)) + data
    name = b"tavrin test sender".ljust(64, b"\0")
    framing_body = struct.pack(">I", 2) + name + bytes([priority]) + struct.pack(">H", 0) + bytes(
        [sequence, 0x40 if terminated else 0]) + struct.pack(">H", universe)
    framing = struct.pack(">H", 0x7000 | (2 + len(framing_body) + len(dmp))) + framing_body + dmp
    root_body = struct.pack(">I", 4) + bytes([cid] * 16) + framing
    return struct.pack(">HH", 0x10, 0) + b"ASC-E1.17\0\0\0" + struct.pack(">H", 0x7000 | (2 + len(root_body))) + root_body


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("protocol", choices=["artnet", "sacn"])
    parser.add_argument("universe", type=int)
    parser.add_argument("values")
    parser.add_argument("--priority", type=int, default=100)
    parser.add_argument("--cid", type=int, default=1)
    parser.add_argument("--count", type=int, default=1)
    parser.add_argument("--interval", type=float, default=0.05)
    parser.add_argument("--terminate", action="store_true")
    parser.add_argument("--sequence-from", type=int, default=1)
    parser.add_argument("--late", default="")
    a = parser.parse_args()
    values = [int(v) for v in a.values.split(",")] if a.values else []
    port = 6454 if a.protocol == "artnet" else 5568
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sequence = a.sequence_from
    for i in range(a.count):
        if a.protocol == "artnet":
            packet = artdmx(a.universe, values, sequence % 256 or 1)
        else:
            packet = sacn(a.universe, values, sequence % 256, a.priority, a.cid)
        s.sendto(packet, ("127.0.0.1", port))
        sequence += 1
        if i + 1 < a.count:
            time.sleep(a.interval)
    if a.late:
        late = [int(v) for v in a.late.split(",")]
        numbered = (sequence - 3) % 256
        s.sendto(artdmx(a.universe, late, numbered or 1) if a.protocol == "artnet"
                 else sacn(a.universe, late, numbered, a.priority, a.cid), ("127.0.0.1", port))
    if a.terminate and a.protocol == "sacn":
        s.sendto(sacn(a.universe, values, sequence % 256, a.priority, a.cid, True), ("127.0.0.1", port))


if __name__ == "__main__":
    main()
