/*
 * Turns received OSC packets into property writes and queued host commands. Apply takes what the
 * receiver has gathered and feeds each packet to ReadOscPacket with this object as the sink; Take
 * then handles one message, using ParseOscAddress to find its target. Property values are applied
 * at once, while transport, tempo, cue and named commands go to the command queue. Two records
 * outlive a call: a ring of recent property writes, which DroveRecently searches, and the tickets
 * of posted commands, which NoteRefusals follows up.
 */
#include "osc/OscInput.h"

#include <cmath>
#include <cstring>

#include "block/BlockInstance.h"
#include "block/BlockModule.h"
#include "commands/CommandTable.h"
#include "osc/OscAddress.h"
#include "osc/OscValues.h"
#include "platform/SteadyClock.h"

// The receiver is owned through a plain pointer and is null until Start or Deliver first needs it.
OscInput::~OscInput() { delete receiver_; }

bool OscInput::Start(int port) {
    // Stop keeps the receiver, so a later Start uses the same one again.
    if (!receiver_) receiver_ = new OscReceiver();
    std::string failure;
    if (receiver_->Start(port, &failure)) {
        error.clear();
        return true;
    }
    error = failure;
    return false;
}

void OscInput::Stop() {
    if (receiver_) receiver_->Stop();
}

void OscInput::Deliver(const std::uint8_t* packet, std::size_t size) {
    // Lets packets be handed in without a call to Start.
    if (!receiver_) receiver_ = new OscReceiver();
    receiver_->Deliver(packet, size);
}

void OscInput::Apply(const std::vector<BlockInstance*>& instances, CommandQueue* commands) {
    if (!receiver_) return;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    receiver_->TakeArrived(&data, &size);
    // Take reaches the instances and the queue through these two pointers. They are valid only
    // during this call and cleared at its end, so none is left pointing at the caller's vector.
    instances_ = &instances;
    commands_ = commands;
    // Needs `commands_` set, and runs before the new packets so that settled commands free their
    // places in `posted_` first.
    NoteRefusals();
    // The receiver wrote these records and checked every packet in them.
    for (std::size_t at = 0; at + 4 <= size;) {
        std::uint32_t length = 0;
        // Each record is a 4-byte length followed by the packet. The length is copied out because
        // a record may start at any alignment; after a 20-byte packet at 0 the next record starts
        // at 24.
        std::memcpy(&length, data + at, 4);
        // The loop condition guarantees `at + 4 <= size`, so this subtraction cannot wrap.
        if (length > size - at - 4) break;
        const char* reason = nullptr;
        ReadOscPacket(data + at + 4, length, *this, &reason);
        at += 4 + static_cast<std::size_t>(length);
    }
    instances_ = nullptr;
    commands_ = nullptr;
}

void OscInput::Post(const HostCommand& command) {
    // Apply may be given no queue; property writes still work then.
    if (commands_) commands_->Post(command, CommandSender::Osc);
}

void OscInput::NoteWrite(const VornalExposedProperty& property) {
    const double now = SteadySeconds();
    // A stream to one property keeps one slot fresh instead of filling the ring.
    if (written_ > 0) {
        // `written_` counts every slot ever filled, so the newest is at `written_ - 1` modulo the
        // ring size, and the oldest is overwritten once the ring is full.
        Write& newest = writes_[(written_ - 1) % kKeptWrites];
        // Only the newest slot is compared, so two properties written in turn use a new slot each
        // time.
        if (newest.property == &property) {
            newest.at = now;
            return;
        }
    }
    writes_[written_ % kKeptWrites] = {&property, now};
    ++written_;
}

bool OscInput::DroveRecently(const VornalExposedProperty& property) const {
    if (written_ == 0) return false;
    const double now = SteadySeconds();
    // The newest write has the latest time; if it is too old, all the others are too and the
    // search is skipped.
    if (now - writes_[(written_ - 1) % kKeptWrites].at > kDrivesForSeconds) return false;
    // Until the ring has filled once, the slots beyond `written_` hold no write and must not be
    // read.
    const std::uint64_t kept = written_ < kKeptWrites ? written_ : kKeptWrites;
    for (std::uint64_t k = 0; k < kept; ++k) {
        const Write& w = writes_[(written_ - 1 - k) % kKeptWrites];
        if (w.property == &property && now - w.at <= kDrivesForSeconds) return true;
    }
    return false;
}

void OscInput::NoteRefusals() {
    if (!commands_) return;
    std::size_t kept = 0;
    for (const Posted& p : posted_) {
        const CommandResult result = commands_->Result(p.ticket);
        if (result.state == CommandResult::State::Pending) {
            // Packs the pending entries to the front in place. `kept` never passes the entry being
            // read, so nothing unread is overwritten: with the second of three settled, the third
            // moves to index 1 and the resize leaves two.
            posted_[kept++] = p;
            continue;
        }
        // With several refusals in one pass, the last one's text remains.
        if (IsRefusal(result.state)) commandRefusal = p.name + ": " + result.reason;
    }
    posted_.resize(kept);
}

namespace {
// A transport request of one number, 0 or more: null when taken into
// `*value`, else `why`.
const char* TakeNonNegative(const OscMessage& m, double* value, const char* why) {
    // Must come before `arguments[0]` is read, as a message may have no arguments.
    if (m.count != 1) return why;
    const char tag = m.arguments[0].tag;
    const double number = m.arguments[0].number;
    if ((tag != 'i' && tag != 'f' && tag != 'd' && tag != 'h') || !std::isfinite(number) || number < 0.0) return why;
    *value = number;
    return nullptr;
}

VornalExposedProperty* FindProperty(BlockInstance& instance, const char* id, std::size_t length) {
    for (VornalExposedProperty* p : instance.properties)
        if (p->id.size() == length && std::memcmp(p->id.data(), id, length) == 0) return p;
    return nullptr;
}
}  // namespace

void OscInput::Take(const OscMessage& m) {
    const OscTarget target = ParseOscAddress(m.address, m.addressLength);
    // A null `reason` at the end counts the message as applied, any other as dropped. An Unknown
    // target arrives with its reason set and falls through to the default case.
    const char* reason = target.reason;
    switch (target.kind) {
        case OscTargetKind::Play: Post(Cmd::Play{}); break;
        case OscTargetKind::Pause: Post(Cmd::Pause{}); break;
        case OscTargetKind::Time: {
            double seconds = 0.0;
            reason = TakeNonNegative(m, &seconds, "takes one number of seconds, 0 or more");
            if (!reason) Post(Cmd::Seek{seconds});
            break;
        }
        case OscTargetKind::Rate: {
            double fps = 0.0;
            reason = TakeNonNegative(m, &fps, "takes one number of frames a second (0 follows the display)");
            if (!reason) Post(Cmd::SetFixedRate{fps});
            break;
        }
        case OscTargetKind::Tempo: {
            double bpm = 0.0;
            reason = TakeNonNegative(m, &bpm, "takes one number of beats a minute, 20 to 400");
            if (!reason) Post(Cmd::SetTempo{bpm});
            break;
        }
        // The tap carries the time at which it is handled here, before it waits in the queue.
        case OscTargetKind::TempoTap: Post(Cmd::TapTempo{SteadySeconds()}); break;
        case OscTargetKind::TempoFollow: {
            double on = 0.0;
            reason = TakeNonNegative(m, &on, "takes 1 to follow the sound's tempo, 0 to stop");
            if (!reason) {
                // Any number above 0 turns following on, 0.5 as well as 1.
                Post(Cmd::FollowTempo{on != 0.0});
            }
            break;
        }
        case OscTargetKind::CueGo: Post(Cmd::CueGo{}); break;
        case OscTargetKind::CueBack: Post(Cmd::CueBack{}); break;
        case OscTargetKind::Cue: {
            // Copied into a string because `target.id` points into the message's address and the
            // command waits in the queue.
            Post(Cmd::FireCue{std::string(target.id, target.idLength)});
            break;
        }
        case OscTargetKind::Command: {
            const std::string name(target.id, target.idLength);
            HostCommand command;
            std::string why;
            // No argument at all is allowed and is passed to CommandFromJson as an empty text.
            if (m.count > 1 || (m.count == 1 && m.arguments[0].tag != 's')) {
                reason = "a command takes one string: its arguments as JSON";
            } else if (!CommandFromJson(name, m.count ? std::string(m.arguments[0].text, m.arguments[0].length) : std::string(),
                                        &command, &why)) {
                reason = "the command's name or arguments are wrong (the OSC window says why)";
                commandRefusal = name + ": " + why;
            } else if (commands_) {
                // Results stay kept for the last few hundred commands: a flood is not followed for ever.
                if (posted_.size() < 64) posted_.push_back({commands_->Post(command, CommandSender::Osc), name});
                else commands_->Post(command, CommandSender::Osc);
            }
            break;
        }
        case OscTargetKind::Instance: {
            // The number is an index into the vector. It was parsed from digits alone, so it
            // cannot be negative and the upper bound is enough.
            if (target.instance >= static_cast<int>(instances_->size())) {
                reason = "no instance has that number";
                break;
            }
            BlockInstance& instance = *(*instances_)[static_cast<std::size_t>(target.instance)];
            if (instance.owner && instance.owner->faulted) {
                reason = "the instance's block has stopped";
                break;
            }
            // "layer" means the instance's layer when it has one, ahead of a property with that
            // id; otherwise it is looked up like any other id. Layer writes are not noted for
            // DroveRecently.
            const bool layer = target.idLength == 5 && std::memcmp(target.id, "layer", 5) == 0;
            if (layer && instance.layerProperty) {
                reason = ApplyOscLayer(*instance.layerProperty, m);
            } else if (VornalExposedProperty* p = FindProperty(instance, target.id, target.idLength)) {
                reason = ApplyOscValue(*p, m);
                // Only an accepted value is noted, so a refused message does not make the property
                // look driven.
                if (!reason) NoteWrite(*p);
            } else {
                reason = "the instance has no property with that id";
            }
            break;
        }
        default: break;
    }
    if (reason)
        dropped.Add(m.address, m.addressLength, reason);
    else
        ++applied;
}
