// Every kind of command as one row: the name it goes by ("set-value"), the
// arguments it takes by name and type, whether applying it is a step to undo,
// and how its arguments become the command. The senders outside Tavrin (the
// remote control, OSC, scripts) post commands by name through this table,
// and the listing they read is made from it; the host's own senders build
// the same commands from the argument structs (commands/CommandArguments.h).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "commands/HostCommand.h"

enum class ArgumentType {
    Integer,
    Number,
    Text,
    Boolean,
    Object,
    Array,
    Value,  // a property's value: a text as a session keeps it, a number, or an array of numbers
};

struct CommandArgument {
    const char* name;
    ArgumentType type;
    bool required;
    // The argument names a file or folder on this machine: a door a sender
    // from outside may only open into the folder it was given.
    bool file = false;
};

struct CommandEntry {
    const char* name;
    CommandKind kind;
    std::vector<CommandArgument> arguments;
    bool undoStep = false;
    // Fills `command` from arguments already checked against `arguments`;
    // false with why for a value of the right type that is still wrong.
    bool (*read)(const nlohmann::json& arguments, HostCommand* command, std::string* why) = nullptr;
};

const std::vector<CommandEntry>& CommandTable();
// Null when no command goes by `name`.
const CommandEntry* FindCommand(const std::string& name);
const CommandEntry& CommandEntryOf(CommandKind kind);
const char* ArgumentTypeName(ArgumentType type);

// `argumentsText` (a JSON object; "" for none) as the command `name`: false
// with why when the name is unknown, an argument is missing, unknown or of
// the wrong type, or its value is wrong. An instance is named by its number
// in the tiles.
bool CommandFromJson(const std::string& name, const std::string& argumentsText, HostCommand* command, std::string* why);
// {"commands": [{"name": "set-value", "arguments": [{"name": "instance",
// "type": "integer", "required": true}, …], "undo": true}, …]}
std::string CommandListingJson();
