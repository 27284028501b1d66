#!/usr/bin/env python3
"""Writes a WAV file's samples into a FIFO at the pace they play (10 ms at a
time), then silence for SILENCE seconds with the FIFO held open: what a
line into a sound card (LTC, music) sounds like to PulseAudio's pipe source.

Usage: pipe_feed.py FILE.wav FIFO [SILENCE]"""
import sys
import time
import wave


def main():
    with wave.open(sys.argv[1], "rb") as w:
        rate, width, channels = w.getframerate(), w.getsampwidth(), w.getnchannels()
        data = w.readframes(w.getnframes())
    silence = float(sys.argv[3]) if len(sys.argv) > 3 else 2.0
    chunk = rate // 100 * width * channels
    data += bytes(int(silence * rate) * width * channels)
    with open(sys.argv[2], "wb", buffering=0) as fifo:
        began = time.monotonic()
        for i, at in enumerate(range(0, len(data), chunk)):
            fifo.write(data[at:at + chunk])
            wait = began + (i + 1) * 0.01 - time.monotonic()
            if wait > 0:
                time.sleep(wait)


if __name__ == "__main__":
    main()
