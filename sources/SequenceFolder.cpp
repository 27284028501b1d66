// Finding a sequence's frames in its folder: the one part of the sequence
// code that asks Windows.
#include <algorithm>

#include <windows.h>

#include "platform/TextConversion.h"
#include "sources/ImageSequence.h"

SequenceFiles FindSequence(const std::string& path) {
    SequenceFiles files;
    const std::size_t slash = path.find_last_of("\\/");
    files.folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    int number = 0;
    // A name that cannot be split leaves `numbers` empty, which SequenceSource reports as not part
    // of a numbered sequence.
    if (!SplitNumberedName(name, &files.prefix, &files.digits, &number, &files.suffix)) return files;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(Utf8ToWide(files.folder + "\\" + files.prefix + "*" + files.suffix).c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return files;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        std::string prefix, suffix;
        int digits = 0, n = 0;
        const std::string found = WideToUtf8(entry.cFileName);
        // The wildcard lets through more than frames, so each file name found is split and
        // compared again. The digits must match as well: shot_001.png does not join shot_0001.png.
        if (SplitNumberedName(found, &prefix, &digits, &n, &suffix) && prefix == files.prefix &&
            suffix == files.suffix && digits == files.digits)
            files.numbers.push_back(n);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    // FindNextFileW promises no order by number, and a frame index is a position in this list:
    // numbers 3, 7, 10 are frames 0, 1, 2.
    std::sort(files.numbers.begin(), files.numbers.end());
    return files;
}
