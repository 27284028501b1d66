// Bytes as the remote control's POST /api/v1/commands/NAME and OSC's
// /tavrin/command/NAME bring them: the name up to the first NUL, the
// arguments after it, read by the command table.
#include <cstdint>
#include <cstring>
#include <string>

#include "commands/CommandTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(text, 0, size);
    const std::size_t nameLength = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : size;
    const std::string name(text, nameLength);
    const std::string arguments = nameLength < size ? std::string(text + nameLength + 1, size - nameLength - 1) : std::string();
    HostCommand command;
    std::string why;
    CommandFromJson(name, arguments, &command, &why);
    return 0;
}
