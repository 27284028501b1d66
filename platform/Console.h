// Lines for whoever started Tavrin from a console (a script's render run):
// Tavrin is a windowed program, so it writes to its parent's console when
// it has one, and to standard error when that was handed to it.
#pragma once

#include <string>

void WriteConsoleLine(const std::string& line);
// Whether there is a console or a standard error to write to.
bool HasConsole();
