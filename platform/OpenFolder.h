// Shows a file in the system's file browser.
#pragma once

#include <string>

// Opens the folder a file lies in, with the file selected; false when no
// browser could be started.
bool OpenFolderOf(const std::string& path);
