// Image sequences: the numbering found from one file's name, the frames
// that exist, and which frame a clock time shows. Plain functions: the
// decoding thread and the tests call them alike.
#pragma once

#include <string>
#include <vector>

struct SequenceFiles {
    std::string folder;  // UTF-8, no trailing separator
    std::string prefix;  // the name before the number
    std::string suffix;  // after it, the extension included
    int digits = 0;      // the number's width, zeros in front: shot_0001.png has 4
    std::vector<int> numbers;  // the frames that exist, in order; gaps allowed
    // "shot_%04d.png"
    std::string Pattern() const;
    std::string PathOf(int number) const;
};

// Splits a file name at its last run of digits: "shot_0001.png" gives
// "shot_", 4 digits, ".png". False when the name holds no digits.
bool SplitNumberedName(const std::string& name, std::string* prefix, int* digits, int* number, std::string* suffix);

// The sequence one of its files belongs to: every file of the folder with
// the same prefix, suffix and number width. Empty `numbers` when the file's
// name holds no number.
SequenceFiles FindSequence(const std::string& path);

// Which of `count` frames the clock shows: frame (t + offset) x rate,
// looping, the same frame for the same time.
int SequenceFrameAt(double seconds, double rate, double offsetSeconds, int count);
