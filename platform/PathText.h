// Windows paths as text: whether one is absolute, one joined to a folder, and
// one told relative to a folder, so a show folder can move to another machine
// with its session. No file is looked at.
#pragma once

#include <string>

// "C:\…", "\\server\…", "\…" or "/…".
bool IsAbsolutePath(const std::string& path);
// `relative` in `folder`, its "." and ".." segments taken out:
// "C:\show\autosave" and "..\probe.qvbdll" give "C:\show\probe.qvbdll". An
// absolute `relative` is returned as it is.
std::string JoinPath(const std::string& folder, const std::string& relative);
// Whether `path` lies in `folder` or below it (names compared without case, as Windows does for ASCII).
bool IsInFolder(const std::string& path, const std::string& folder);
// `path` as seen from `folder` ("clips\reel.mov", "..\probe.qvbdll"), or ""
// when it cannot be (another drive or share, or either is not absolute).
std::string RelativePath(const std::string& path, const std::string& folder);
