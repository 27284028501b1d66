// MIDI bytes as a device or a file hands them, read into messages: running
// status, a note on with velocity 0 as the note off it means, real-time
// bytes (clock, start, continue, stop) taken even inside another message,
// System Exclusive skipped (a status byte that cuts one short ends it), and
// MIDI timecode's full-frame message read from the SysEx it comes in. The
// bytes are untrusted: every length is counted, and a stray data byte or a
// message cut short is dropped, never read past.
#pragma once

#include <cstddef>
#include <cstdint>

enum class MidiKind : std::uint8_t {
    NoteOff,          // number: the note; value: its velocity
    NoteOn,           // velocity 1 to 127
    KeyPressure,      // number: the note; value: the pressure
    ControlChange,    // number: the controller; value 0 to 127
    ProgramChange,    // value: the program
    ChannelPressure,  // value: the pressure
    PitchBend,        // value 0 to 16383, 8192 the middle
    TimecodeQuarter,  // number: the piece, 0 to 7; value: its 4 bits
    TimecodeFull,     // number: hours with the rate in bits 5-6; value: minutes<<12 | seconds<<6 | frames
    SongPosition,     // value: MIDI beats (sixteenths) from the start, 0 to 16383
    SongSelect,       // value: the song
    Clock,            // 24 a beat
    Start,
    Continue,
    Stop,
};

struct MidiMessage {
    MidiKind kind = MidiKind::Clock;
    std::uint8_t channel = 0;  // 0 to 15 for the channel messages (channel 1 is 0)
    std::uint8_t number = 0;
    std::uint32_t value = 0;
};
bool operator==(const MidiMessage& a, const MidiMessage& b);

// "note on", "control change", …: the MIDI window's words.
const char* MidiKindName(MidiKind kind);

// A channel message's data bytes (1 or 2) for its status byte (0x80 to 0xEF).
int ChannelDataBytes(std::uint8_t status);
// The channel message of a status byte and its data bytes (`second` unused
// by the kinds with one).
MidiMessage ChannelMessage(std::uint8_t status, std::uint8_t first, std::uint8_t second);

class MidiReader {
public:
    // Reads `size` bytes on from where the last call left off (a message may
    // be split across calls), handing each whole message to `take`. Returns
    // how many messages it handed over.
    template <typename Take>
    std::size_t Read(const std::uint8_t* bytes, std::size_t size, Take take) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < size; ++i) {
            MidiMessage m;
            if (Byte(bytes[i], &m)) {
                take(m);
                ++count;
            }
        }
        return count;
    }
    // Back to no running status, no message begun (a source opened again).
    void Reset();

    // What was dropped: data bytes with no status to belong to, messages and
    // SysEx cut short by a status byte, full-frame timecode that names no time.
    std::uint64_t dropped = 0;

private:
    // One byte on; true when it finished a message, put in `out`.
    bool Byte(std::uint8_t byte, MidiMessage* out);
    bool FinishSysEx(MidiMessage* out);

    std::uint8_t status_ = 0;  // the running status (0: none)
    std::uint8_t data_[2] = {};
    int have_ = 0;             // data bytes of the message begun
    bool inSysEx_ = false;
    // The start of the SysEx being read: only a full-frame timecode message
    // is read from one, so no more than its length is kept.
    static constexpr std::size_t kSysExKept = 10;
    std::uint8_t sysEx_[kSysExKept] = {};
    std::size_t sysExLength_ = 0;
};
