// Why a block file did not load, in words its author can act on: a missing
// file, a 32-bit build, a DLL it needs that is not there, a function such a
// DLL lacks, a DllMain that failed.
#pragma once

#include <string>

// Whether the file is a whole PE image (see IsWholePeImage); false when it
// cannot be read.
bool FileIsWholePeImage(const std::string& path);

// Why the file's data directories must not reach Windows' loader (see
// PeDirectoryProblem), or "" (also when it cannot be read: the loader says so).
std::string FileDirectoryProblem(const std::string& path);

// `error` is what GetLastError said right after LoadLibrary failed.
std::string ExplainLoadFailure(const std::string& path, unsigned long error);
