// A private copy of a block file. Windows hands back the module it already
// has for a path it loaded before, so a library that must be loaded anew
// (after a fault) is loaded from a copy.
#pragma once

#include <string>

// Copies the file, and its .pdb when one is beside it, into a new folder under
// %TEMP%\Tavrin\<process id>, keeping its name; the copy's path, or empty
// when it could not be made.
std::string CopyBlockFile(const std::string& path);
