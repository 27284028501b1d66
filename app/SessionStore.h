// Sessions through the host: what a session saved now would hold, and
// opening one into the libraries, the inputs and the transport.
#pragma once

#include <cstddef>
#include <string>

#include "app/Session.h"

class GeneratedArrayValues;
class HostInputs;
class HostLibraries;
class CueList;
class OutputSet;
class TimecodeInput;
class Transport;

// The first `most` of "\n"-led lines, and "… and N more" for the rest.
std::string FirstLinesAndCount(const std::string& lines, std::size_t most);

class SessionStore {
public:
    // The longest session file read: a session names blocks and values, and anything larger is not one.
    static constexpr std::uint64_t kMostBytes = 64ull * 1024 * 1024;
    SessionStore(HostLibraries& libraries, HostInputs& inputs, Transport& transport, TimecodeInput& timecode,
                 CueList& cues, OutputSet& outputs, bool& tilesInFreeArea, GeneratedArrayValues& generated);

    // What a session saved now would hold: every library with its
    // instances' changed values, layers and inputs, the running DMX
    // universes, the transport and the output size given.
    Session Current(int outputWidth, int outputHeight) const;
    // `session` written with what lies in the file's own folder named relative to it.
    bool Save(const std::string& path, Session session, std::string* error);
    // The session file opened or saved last ("" when none): its folder is the
    // show's, which a background save names its files relative to.
    const std::string& SessionFile() const { return sessionFile_; }
    // Opening with `replace` first closes every instance and library as at
    // exit (File > "Open Session.."); without it the session's blocks join
    // what is loaded (the command line). The session's output size comes
    // back in `outputWidth` and `outputHeight`. False when nothing was
    // opened; `message` then says why, and otherwise lists what was skipped.
    bool Open(const std::string& path, bool replace, int* outputWidth, int* outputHeight, std::string* message);

    // Sessions opened while set open none of their output windows; the last
    // Open says how many it left out.
    bool leaveOutOutputs = false;
    std::size_t outputsLeftOut = 0;
    // How the session opened last is reached and looked at (its OSC port, its
    // remote control, its windows): the host's to start, which the libraries' store is not.
    SessionConnections openedConnections;

private:
    HostLibraries& libraries_;
    HostInputs& inputs_;
    Transport& transport_;
    TimecodeInput& timecode_;
    CueList& cues_;
    OutputSet& outputs_;
    bool& tilesInFreeArea_;
    GeneratedArrayValues& generated_;
    std::string sessionFile_;
};
