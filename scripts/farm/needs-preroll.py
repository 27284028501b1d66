#!/usr/bin/env python3
"""Names what in a Tavrin session carries state from frame to frame, one line
each: a chunk that starts cold renders those frames differently from the
single render unless it is given a pre-roll. Prints nothing when nothing does;
a file that is no session is left to Tavrin to refuse.

    needs-preroll.py SESSION
"""
import json
import sys


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    try:
        with open(sys.argv[1], encoding="utf-8") as f:
            session = json.load(f)
    except (OSError, ValueError):
        return 0
    if not isinstance(session, dict):
        return 0
    said = []
    for b, block in enumerate(session.get("blocks") or []):
        if not isinstance(block, dict):
            continue
        for i, instance in enumerate(block.get("instances") or []):
            if not isinstance(instance, dict):
                continue
            for mapping in instance.get("audio") or []:
                if not isinstance(mapping, dict) or mapping.get("on") is False:
                    continue
                where = "block %d (%s), instance %d, property \"%s\"" % (
                    b, block.get("path", "?"), i, mapping.get("property", "?"))
                if mapping.get("source") == "onset":
                    said.append("%s: a sound mapping on onsets (an onset is found against the frames before)" % where)
                elif (mapping.get("attack") or 0) > 0 or (mapping.get("release") or 0) > 0:
                    said.append("%s: a sound mapping with smoothing (attack %s s, release %s s)" % (
                        where, mapping.get("attack", 0), mapping.get("release", 0)))
    tempo = session.get("tempo")
    if isinstance(tempo, dict) and tempo.get("follow") is True:
        said.append("the tempo follows the sound (its estimate grows over the frames before)")
    for line in said:
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
