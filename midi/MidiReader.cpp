#include "midi/MidiReader.h"

namespace {
// Data bytes a system common message takes; -1 for a status that is none.
int DataBytesOfSystemCommon(std::uint8_t status) {
    switch (status) {
        case 0xF1: return 1;  // timecode quarter frame
        case 0xF2: return 2;  // song position
        case 0xF3: return 1;  // song select
        case 0xF6: return 0;  // tune request: nothing to tell
        default: return -1;   // 0xF4, 0xF5: undefined
    }
}

bool RealTime(std::uint8_t byte, MidiMessage* out) {
    switch (byte) {
        case 0xF8: out->kind = MidiKind::Clock; return true;
        case 0xFA: out->kind = MidiKind::Start; return true;
        case 0xFB: out->kind = MidiKind::Continue; return true;
        case 0xFC: out->kind = MidiKind::Stop; return true;
        default: return false;  // active sensing, reset and the undefined ones say nothing a block needs
    }
}
}  // namespace

int ChannelDataBytes(std::uint8_t status) {
    switch (status & 0xF0) {
        case 0xC0:
        case 0xD0: return 1;
        default: return 2;
    }
}

MidiMessage ChannelMessage(std::uint8_t status, std::uint8_t first, std::uint8_t second) {
    MidiMessage out;
    out.channel = static_cast<std::uint8_t>(status & 0x0F);
    switch (status & 0xF0) {
        case 0xC0: out.kind = MidiKind::ProgramChange; out.value = first; return out;
        case 0xD0: out.kind = MidiKind::ChannelPressure; out.value = first; return out;
        case 0xE0: out.kind = MidiKind::PitchBend; out.value = static_cast<std::uint32_t>(first | (second << 7)); return out;
        default: break;
    }
    // A note off or on, a key's pressure, a controller (0x80 to 0xB0): a number and its value.
    static const MidiKind kOfNumber[] = {MidiKind::NoteOff, MidiKind::NoteOn, MidiKind::KeyPressure, MidiKind::ControlChange};
    out.kind = kOfNumber[((status >> 4) - 8) & 3];
    if (out.kind == MidiKind::NoteOn && second == 0) out.kind = MidiKind::NoteOff;
    out.number = first;
    out.value = second;
    return out;
}

bool operator==(const MidiMessage& a, const MidiMessage& b) {
    return a.kind == b.kind && a.channel == b.channel && a.number == b.number && a.value == b.value;
}

const char* MidiKindName(MidiKind kind) {
    switch (kind) {
        case MidiKind::NoteOff: return "note off";
        case MidiKind::NoteOn: return "note on";
        case MidiKind::KeyPressure: return "key pressure";
        case MidiKind::ControlChange: return "control change";
        case MidiKind::ProgramChange: return "program change";
        case MidiKind::ChannelPressure: return "channel pressure";
        case MidiKind::PitchBend: return "pitch bend";
        case MidiKind::TimecodeQuarter: return "timecode quarter frame";
        case MidiKind::TimecodeFull: return "timecode full frame";
        case MidiKind::SongPosition: return "song position";
        case MidiKind::SongSelect: return "song select";
        case MidiKind::Clock: return "clock";
        case MidiKind::Start: return "start";
        case MidiKind::Continue: return "continue";
        case MidiKind::Stop: return "stop";
    }
    return "message";
}

void MidiReader::Reset() {
    status_ = 0;
    have_ = 0;
    inSysEx_ = false;
    sysExLength_ = 0;
}

// F0 7F <device> 01 01 hh mm ss ff F7: the full-frame timecode message.
bool MidiReader::FinishSysEx(MidiMessage* out) {
    const std::uint8_t* s = sysEx_;
    if (sysExLength_ != kSysExKept || s[0] != 0xF0 || s[1] != 0x7F || s[3] != 0x01 || s[4] != 0x01) return false;
    const int hours = s[5] & 0x1F, minutes = s[6], seconds = s[7], frames = s[8];
    if (hours > 23 || minutes > 59 || seconds > 59 || frames > 29) {
        ++dropped;
        return false;
    }
    out->kind = MidiKind::TimecodeFull;
    out->channel = 0;
    out->number = s[5];
    out->value = static_cast<std::uint32_t>((minutes << 12) | (seconds << 6) | frames);
    return true;
}

bool MidiReader::Byte(std::uint8_t byte, MidiMessage* out) {
    // Real-time bytes stand alone, wherever they arrive.
    if (byte >= 0xF8) return RealTime(byte, out);
    if (byte == 0xF7) {
        if (!inSysEx_) return false;
        inSysEx_ = false;
        if (sysExLength_ < kSysExKept) sysEx_[sysExLength_] = byte;
        ++sysExLength_;
        const bool full = FinishSysEx(out);
        sysExLength_ = 0;
        return full;
    }
    if (byte & 0x80) {
        // Any other status ends a SysEx or a message begun; what was begun is lost.
        if (inSysEx_ || have_ > 0) ++dropped;
        inSysEx_ = false;
        sysExLength_ = 0;
        have_ = 0;
        if (byte == 0xF0) {
            inSysEx_ = true;
            sysEx_[0] = byte;
            sysExLength_ = 1;
            status_ = 0;  // system messages end running status
            return false;
        }
        if (byte >= 0xF0) {
            status_ = 0;
            const int needs = DataBytesOfSystemCommon(byte);
            if (needs <= 0) return false;
            status_ = byte;  // held only until its data bytes come: no running status for these
            return false;
        }
        status_ = byte;
        return false;
    }
    // A data byte.
    if (inSysEx_) {
        if (sysExLength_ < kSysExKept) sysEx_[sysExLength_] = byte;
        if (sysExLength_ < ~std::size_t(0)) ++sysExLength_;
        return false;
    }
    if (!status_) {
        ++dropped;
        return false;
    }
    data_[have_++] = byte;
    const bool system = status_ >= 0xF0;
    const int needs = system ? DataBytesOfSystemCommon(status_) : ChannelDataBytes(status_);
    if (have_ < needs) return false;
    have_ = 0;
    const std::uint8_t status = status_;
    if (system) {
        status_ = 0;
        out->channel = 0;
        switch (status) {
            case 0xF1:
                out->kind = MidiKind::TimecodeQuarter;
                out->number = static_cast<std::uint8_t>(data_[0] >> 4);
                out->value = static_cast<std::uint32_t>(data_[0] & 0x0F);
                return true;
            case 0xF2:
                out->kind = MidiKind::SongPosition;
                out->value = static_cast<std::uint32_t>(data_[0] | (data_[1] << 7));
                return true;
            default:
                out->kind = MidiKind::SongSelect;
                out->value = data_[0];
                return true;
        }
    }
    *out = ChannelMessage(status, data_[0], data_[1]);
    return true;
}
