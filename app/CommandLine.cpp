#include "app/CommandLine.h"

#include <windows.h>
#include <shellapi.h>

std::vector<std::string> BlockPathsFromCommandLine(const wchar_t* commandLine) {
    std::vector<std::string> paths;
    if (!commandLine || !*commandLine) return paths;
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
    if (!arguments) return paths;
    for (int i = 1; i < count; ++i) {
        const int bytes = WideCharToMultiByte(CP_ACP, 0, arguments[i], -1, nullptr, 0, nullptr, nullptr);
        if (bytes <= 1) continue;
        std::string path(static_cast<std::size_t>(bytes - 1), '\0');
        WideCharToMultiByte(CP_ACP, 0, arguments[i], -1, &path[0], bytes, nullptr, nullptr);
        paths.push_back(path);
    }
    LocalFree(arguments);
    return paths;
}

std::string BlockLoadFailureText(const std::string& path) {
    return "Tavrin could not load this block:\n\n" + path +
           "\n\nThe file is missing, is not a block library, or the block refused to open.";
}
