#include "ui/InputCommands.h"

void PostInputChange(CommandQueue& commands, CommandKind kind, std::uint64_t serial, std::string text, bool undoStep,
                     const std::string& propertyId) {
    HostCommand c;
    c.kind = kind;
    c.instance = serial;
    c.text = std::move(text);
    c.id = propertyId;
    c.undoStep = undoStep;
    commands.Post(c, CommandSender::Window);
}
