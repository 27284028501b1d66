#!/usr/bin/python3
"""MIDI files written by Debian's python3-mido (a writer that is not
Tavrin's), each beside what mido itself reads from it: every message with its
time in seconds from the start (mido's own tempo map), one a line:
SECONDS KIND CHANNEL NUMBER VALUE, KIND as the MIDI window names it.
Usage: make_midi_fixtures.py OUTDIR"""
import os
import sys

import mido


def expected_line(seconds, msg):
    t = msg.type
    if t == "note_on" and msg.velocity > 0:
        return seconds, "note on", msg.channel, msg.note, msg.velocity
    if t in ("note_on", "note_off"):
        return seconds, "note off", msg.channel, msg.note, msg.velocity
    if t == "control_change":
        return seconds, "control change", msg.channel, msg.control, msg.value
    if t == "program_change":
        return seconds, "program change", msg.channel, 0, msg.program
    if t == "pitchwheel":
        return seconds, "pitch bend", msg.channel, 0, msg.pitch + 8192
    if t == "aftertouch":
        return seconds, "channel pressure", msg.channel, 0, msg.value
    if t == "polytouch":
        return seconds, "key pressure", msg.channel, msg.note, msg.value
    if t == "quarter_frame":
        return seconds, "timecode quarter frame", 0, msg.frame_type, msg.frame_value
    if t in ("clock", "start", "stop", "continue"):
        return seconds, t, 0, 0, 0
    if t == "songpos":
        return seconds, "song position", 0, 0, msg.pos
    return None


def write(out, name, midi_file):
    path = os.path.join(out, name + ".mid")
    midi_file.save(path)
    seconds, lines = 0.0, []
    for msg in mido.MidiFile(path):
        seconds += msg.time
        if msg.is_meta:
            continue
        line = expected_line(seconds, msg)
        if line:
            lines.append("%.9f %s %d %d %d" % line)
    with open(os.path.join(out, name + ".expected"), "w") as f:
        f.write("\n".join(lines) + "\n")


def track(*events):
    """Messages with delta ticks, then the end of the track."""
    t = mido.MidiTrack()
    for e in events:
        t.append(e)
    return t


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    # Format 0: a fader swept over two seconds, notes, a tempo change half-way.
    f = mido.MidiFile(type=0, ticks_per_beat=480)
    events = [mido.MetaMessage("set_tempo", tempo=500000, time=0)]
    for v in range(0, 128):
        events.append(mido.Message("control_change", channel=0, control=7, value=v, time=0 if v == 0 else 15))
        if v == 64:
            events.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(90), time=0))
            events.append(mido.Message("note_on", channel=9, note=36, velocity=100, time=0))
            events.append(mido.Message("note_off", channel=9, note=36, velocity=0, time=10))
            events.append(mido.Message("note_on", channel=9, note=38, velocity=0, time=5))
    events.append(mido.Message("pitchwheel", channel=2, pitch=-8192, time=7))
    events.append(mido.Message("pitchwheel", channel=2, pitch=8191, time=7))
    f.tracks.append(track(*events))
    write(out, "sweep", f)

    # Format 1: the tempo map in a track of its own, two tracks of messages.
    f = mido.MidiFile(type=1, ticks_per_beat=96)
    f.tracks.append(track(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(120), time=0),
                          mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(60), time=192),
                          mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(150), time=96)))
    f.tracks.append(track(*[mido.Message("control_change", channel=1, control=c % 2 + 20, value=(c * 9) % 128, time=24)
                            for c in range(40)],
                          mido.Message("program_change", channel=1, program=5, time=3),
                          mido.Message("aftertouch", channel=1, value=77, time=3),
                          mido.Message("polytouch", channel=1, note=60, value=12, time=3)))
    f.tracks.append(track(*[m for n in range(12) for m in (
        mido.Message("note_on", channel=4, note=60 + n, velocity=20 + n, time=30),
        mido.Message("note_off", channel=4, note=60 + n, velocity=0, time=10))]))
    write(out, "tracks", f)

    # MIDI timecode as a sequencer writes it (mido allows no real-time bytes in a file).
    f = mido.MidiFile(type=0, ticks_per_beat=100)
    events = []
    frames = [(1, 0, 0, f) for f in range(0, 8, 2)]
    for h, m, s, fr in frames:
        nibbles = [fr & 15, fr >> 4, s & 15, s >> 4, m & 15, m >> 4, h & 15, (h >> 4) | (1 << 1)]
        for piece, nibble in enumerate(nibbles):
            events.append(mido.Message("quarter_frame", frame_type=piece, frame_value=nibble, time=5))
    events.append(mido.Message("songpos", pos=300, time=10))
    f.tracks.append(track(*events))
    write(out, "timecode", f)


main()
