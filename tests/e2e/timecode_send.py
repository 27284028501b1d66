#!/usr/bin/env python3
"""Sends Art-Net timecode (ArtTimeCode, OpCode 0x9700), written here from
Art-Net's description, to one address on this machine: COUNT consecutive
frames from START at the rate's own pace (or every INTERVAL seconds).

Usage: timecode_send.py START [--type 0-3] [--count N] [--interval S] [--to ADDRESS] [--port P] [--broadcast]
  START is HH:MM:SS:FF; type 0 Film 24, 1 EBU 25, 2 drop-frame 29.97, 3 SMPTE 30."""
import argparse
import socket
import struct
import time

FPS = {0: 24, 1: 25, 2: 30, 3: 30}
REAL = {0: 24.0, 1: 25.0, 2: 30000 / 1001, 3: 30.0}


def count_of(h, m, s, f, kind):
    nominal = ((h * 60 + m) * 60 + s) * FPS[kind] + f
    if kind == 2:
        minutes = h * 60 + m
        nominal -= 2 * (minutes - minutes // 10)
    return nominal


def label_of(count, kind):
    if kind == 2:
        tens, rest = divmod(count, 17982)
        count += 18 * tens + (2 * ((rest - 2) // 1798) if rest >= 2 else 0)
    count %= 24 * 3600 * FPS[kind]
    f = count % FPS[kind]
    count //= FPS[kind]
    return count // 3600, count // 60 % 60, count % 60, f


def main():
    p = argparse.ArgumentParser()
    p.add_argument("start")
    p.add_argument("--type", type=int, default=1)
    p.add_argument("--count", type=int, default=1)
    p.add_argument("--interval", type=float, default=0.0)
    p.add_argument("--to", default="127.0.0.1")
    p.add_argument("--port", type=int, default=6454)
    p.add_argument("--broadcast", action="store_true", help="ADDRESS is a broadcast address (127.255.255.255)")
    a = p.parse_args()
    h, m, s, f = (int(x) for x in a.start.replace(";", ":").split(":"))
    count = count_of(h, m, s, f, a.type)
    interval = a.interval or 1.0 / REAL[a.type]
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    if a.broadcast:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    began = time.monotonic()
    for i in range(a.count):
        hh, mm, ss, ff = label_of(count + i, a.type)
        packet = b"Art-Net\0" + struct.pack("<H", 0x9700) + bytes([0, 14, 0, 0, ff, ss, mm, hh, a.type])
        sock.sendto(packet, (a.to, a.port))
        wait = began + (i + 1) * interval - time.monotonic()
        if wait > 0:
            time.sleep(wait)


if __name__ == "__main__":
    main()
