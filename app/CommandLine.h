// Block files named on the command line ("tavrin.exe A.qvbdll B.qvbdll", or a
// .qvbdll opened with Tavrin from Explorer), loaded at start-up in order.
#pragma once

#include <string>
#include <vector>

// The arguments after the program's own name, split as Windows splits a
// command line (quotes, backslashes), in the ANSI code page the loader takes.
std::vector<std::string> BlockPathsFromCommandLine(const wchar_t* commandLine);

// What the message box says about a path that did not load.
std::string BlockLoadFailureText(const std::string& path);
