// Paths that arrive from outside Tavrin (the remote control, OSC), taken
// only inside the one folder Tavrin was started with (--remote-files): a
// command that names a file is a door to the machine.
#pragma once

#include <string>

// Why a path is refused before it is resolved, "" when it is not: a `\\?\`
// or `\\.\` prefix (which skips the checks that resolving makes), a UNC
// share, a device name in any part ("NUL", "com1.txt"), a `:` anywhere but
// after a drive letter (an NTFS stream), a control character, or text that
// is not UTF-8.
std::string OutsidePathProblem(const std::string& path);
// Whether a resolved, absolute `path` is the resolved `folder` or lies below
// it: names compared without regard to case, at a `\` boundary ("C:\files2"
// is not inside "C:\files").
bool IsInsideFolder(const std::string& path, const std::string& folder);
// `path` (relative ones against `folder`) resolved by GetFullPathNameW into
// `*full` when it may be taken; false with why when not. `folder` is resolved too.
bool TakeOutsidePath(const std::string& path, const std::string& folder, std::string* full, std::string* why);
