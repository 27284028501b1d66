// A timecode label in one expression, for the tests' tables.
#pragma once

#include "timecode/Timecode.h"

inline TimecodeLabel TcLabel(int hours, int minutes, int seconds, int frames) {
    TimecodeLabel l;
    l.hours = hours;
    l.minutes = minutes;
    l.seconds = seconds;
    l.frames = frames;
    return l;
}
