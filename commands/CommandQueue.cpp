/*
 * Passes commands from any thread to the frame and results back, with one mutex over the queue,
 * the ticket counter and the results.
 */
#include "commands/CommandQueue.h"

#include <algorithm>

CommandTicket CommandQueue::Post(HostCommand command, CommandSender sender) {
    command.sender = sender;
    std::lock_guard<std::mutex> hold(lock_);
    // Numbering and queueing under one lock keeps tickets in posting order. The first is 1, so 0
    // is never given.
    posted_.push_back({++lastTicket_, std::move(command)});
    return lastTicket_;
}

void CommandQueue::TakePosted(std::vector<PostedCommand>* into) {
    into->clear();
    std::lock_guard<std::mutex> hold(lock_);
    into->swap(posted_);
}

bool CommandQueue::HasPosted() {
    std::lock_guard<std::mutex> hold(lock_);
    return !posted_.empty();
}

void CommandQueue::Finish(CommandTicket ticket, CommandResult result) {
    std::lock_guard<std::mutex> hold(lock_);
    results_.push_back({ticket, std::move(result)});
    while (results_.size() > kKeptResults) results_.pop_front();
}

CommandResult CommandQueue::Result(CommandTicket ticket) {
    std::lock_guard<std::mutex> hold(lock_);
    // The binary search needs Finish to be called in ticket order.
    const auto at = std::lower_bound(results_.begin(), results_.end(), ticket,
                                     [](const Filed& f, CommandTicket t) { return f.ticket < t; });
    if (at != results_.end() && at->ticket == ticket) return at->result;
    // Posted, or taken by the frame and not yet finished: every ticket after the last result.
    CommandResult result;
    // With results up to 7 and lastTicket_ at 9, tickets 8 and 9 are pending and 10 is not.
    if (ticket != 0 && ticket <= lastTicket_ && (results_.empty() || ticket > results_.back().ticket))
        result.state = CommandResult::State::Pending;
    return result;
}
