// A private copy of a block file. Windows hands back the module it already
// has for a path it loaded before, so a library that must be loaded anew
// (after a fault) is loaded from a copy.
#pragma once

#include <cstdint>
#include <string>

// Copies the file, and its .pdb when one is beside it, into a new folder in
// BlockCopiesFolder(), keeping its name; the copy's path, or empty when it
// could not be made.
std::string CopyBlockFile(const std::string& path);

// This process's folder of copies: %TEMP%\Tavrin\<process id>-<start time>.
std::string BlockCopiesFolder();

// Libraries are never unloaded and Windows cannot delete a mapped DLL, so
// copies outlive their process: this removes the folders of every Tavrin
// process no longer running.
void RemoveOldBlockCopies();
