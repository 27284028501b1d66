/*
 * Posts an input change as a window's, with the caller's undo choice.
 */
#include "ui/InputCommands.h"

void PostInputChange(CommandQueue& commands, HostCommand change, bool undoStep) {
    change.undoStep = undoStep;
    commands.Post(change, CommandSender::Window);
}
