// The one road into the host: senders on any thread post commands and get a
// ticket; the frame takes everything posted, in order, applies it, and files
// each command's result under its ticket for the sender to read. Results are
// kept for the last kKeptResults commands.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "commands/HostCommand.h"

using CommandTicket = std::uint64_t;

struct PostedCommand {
    CommandTicket ticket = 0;
    HostCommand command;
};

class CommandQueue {
public:
    static constexpr std::size_t kKeptResults = 256;

    CommandTicket Post(HostCommand command, CommandSender sender);
    // Everything posted since the last call, in the order posted.
    void TakePosted(std::vector<PostedCommand>* into);
    bool HasPosted();
    void Finish(CommandTicket ticket, CommandResult result);
    // Pending until the frame has applied it; Unknown for a ticket never
    // given or whose result is no longer kept.
    CommandResult Result(CommandTicket ticket);

private:
    std::mutex lock_;
    std::vector<PostedCommand> posted_;
    CommandTicket lastTicket_ = 0;
    struct Filed {
        CommandTicket ticket;
        CommandResult result;
    };
    std::deque<Filed> results_;  // oldest first, tickets in order
};
