#!/usr/bin/env python3
"""Writes a WAV file's samples into a FIFO at the pace they play (10 ms at a
time), then silence for SILENCE seconds with the FIFO held open: what a
line into a sound card (LTC, music) sounds like to PulseAudio's pipe source.

With "loop" after SILENCE it starts again, until it is stopped.

Usage: pipe_feed.py FILE.wav FIFO [SILENCE [loop]]"""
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
    loop = len(sys.argv) > 4 and sys.argv[4] == "loop"
    with open(sys.argv[2], "wb", buffering=0) as fifo:
        began, i = time.monotonic(), 0
        while True:
            for at in range(0, len(data), chunk):
                fifo.write(data[at:at + chunk])
                i += 1
                wait = began + i * 0.01 - time.monotonic()
                if wait > 0:
                    time.sleep(wait)
            if not loop:
                break


if __name__ == "__main__":
    main()
