/*
 * Works on paths by splitting them into a root and segments, taking out "." and "..", and then
 * comparing or rejoining the pieces. Comparing whole segments keeps "C:\files2" apart from
 * "C:\files". Both kinds of slash are read, and the pieces are rejoined with backslashes.
 */
#include "platform/PathText.h"

#include <cctype>
#include <vector>

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The root ("C:", "\\server\share", "" for "\…") and the segments after it.
void Split(const std::string& path, std::string* root, std::vector<std::string>* segments) {
    std::size_t at = 0;
    root->clear();
    if (path.size() >= 2 && path[1] == ':') {
        *root = path.substr(0, 2);
        at = 2;
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // A share: the server and the share's name are its root.
        std::size_t end = 2;
        // For "\\srv\share\a" the first pass stops after "srv" and steps over the separator, and
        // the second stops after "share", so the root is "\\srv\share" and "a" is left as a
        // segment.
        for (int part = 0; part < 2 && end < path.size(); ++part) {
            while (end < path.size() && !IsSeparator(path[end])) ++end;
            if (part == 0 && end < path.size()) ++end;
        }
        *root = path.substr(0, end);
        at = end;
    }
    segments->clear();
    // Runs of separators count as one and a trailing one adds nothing, so no segment is empty.
    while (at < path.size()) {
        while (at < path.size() && IsSeparator(path[at])) ++at;
        std::size_t end = at;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (end > at) segments->push_back(path.substr(at, end - at));
        at = end;
    }
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Case is ignored for ASCII only: bytes from 0x80 up must be equal, so "É" and "é" are
        // different names.
        if (x != y && (x >= 0x80 || y >= 0x80 || std::tolower(x) != std::tolower(y))) return false;
        if (IsSeparator(a[i]) != IsSeparator(b[i])) return false;
    }
    return true;
}

std::vector<std::string> Collapsed(const std::vector<std::string>& segments) {
    std::vector<std::string> out;
    for (const std::string& s : segments) {
        if (s == ".") continue;
        if (s == "..") {
            // A ".." with nothing left to remove is dropped, so a path cannot climb above its
            // root: a, .., .., b gives b.
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(s);
    }
    return out;
}

std::string Joined(const std::string& root, const std::vector<std::string>& segments) {
    std::string out = root;
    for (const std::string& s : segments) out += "\\" + s;
    // An empty root without segments is the current drive's root, which must not become an empty
    // text.
    return out.empty() ? "\\" : out;
}

bool SameRoot(const std::string& a, const std::string& b) {
    std::string x = a, y = b;
    // A share's root keeps the slashes it was written with, so they are made alike before
    // comparing.
    for (char& c : x) c = c == '/' ? '\\' : c;
    for (char& c : y) c = c == '/' ? '\\' : c;
    return SameName(x, y);
}
}  // namespace

bool IsAbsolutePath(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') || (!path.empty() && IsSeparator(path[0]));
}

namespace {
// Both absolute paths' roots and collapsed segments; false when either is relative.
bool SplitBoth(const std::string& path, const std::string& folder, std::string* pathRoot, std::vector<std::string>* p,
               std::string* folderRoot, std::vector<std::string>* f) {
    if (!IsAbsolutePath(path) || !IsAbsolutePath(folder)) return false;
    Split(path, pathRoot, p);
    Split(folder, folderRoot, f);
    *p = Collapsed(*p);
    *f = Collapsed(*f);
    return true;
}
}  // namespace

std::string JoinPath(const std::string& folder, const std::string& relative) {
    if (IsAbsolutePath(relative)) return relative;
    // A relative folder is only put in front; its "." and ".." segments stay.
    if (!IsAbsolutePath(folder)) return folder + "\\" + relative;
    std::string root;
    std::vector<std::string> base, rest;
    Split(folder, &root, &base);
    std::string ignored;
    Split(relative, &ignored, &rest);
    // Joined before collapsing, so that a leading ".." in `relative` can remove the folder's last
    // segment.
    base.insert(base.end(), rest.begin(), rest.end());
    return Joined(root, Collapsed(base));
}

bool IsInFolder(const std::string& path, const std::string& folder) {
    std::string pathRoot, folderRoot;
    std::vector<std::string> p, f;
    if (!SplitBoth(path, folder, &pathRoot, &p, &folderRoot, &f)) return false;
    // The path needs more segments than the folder, so a folder does not lie in itself.
    // IsInsideFolder adds a segment to its path for this reason.
    if (!SameRoot(pathRoot, folderRoot) || p.size() <= f.size()) return false;
    for (std::size_t i = 0; i < f.size(); ++i)
        if (!SameName(p[i], f[i])) return false;
    return true;
}

std::string RelativePath(const std::string& path, const std::string& folder) {
    std::string pathRoot, folderRoot;
    std::vector<std::string> p, f;
    if (!SplitBoth(path, folder, &pathRoot, &p, &folderRoot, &f)) return std::string();
    // "\…" names no drive: only a path with one can be told from another folder.
    if (pathRoot.empty() || !SameRoot(pathRoot, folderRoot) || p.empty()) return std::string();
    // The path's last segment is never counted as common, so the result always ends in a name.
    // "C:\show\probe.qvbdll" from "C:\show\autosave" shares one segment and gives
    // "..\probe.qvbdll"; "C:\show" from itself gives "..\show".
    std::size_t common = 0;
    while (common < f.size() && common + 1 < p.size() && SameName(p[common], f[common])) ++common;
    std::string out;
    for (std::size_t i = common; i < f.size(); ++i) out += "..\\";
    for (std::size_t i = common; i < p.size(); ++i) out += p[i] + (i + 1 < p.size() ? "\\" : "");
    return out;
}
