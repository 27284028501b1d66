// View > "Cues" (F7): the cue list. Record a cue from the current values
// (every instance's, one instance's, or those changed since the last cue),
// fire one with a click, GO and BACK (G and B while no field has the keys),
// rename, reorder, delete and edit cues (each edit one step to undo), the
// DMX channel that fires cues, and the cue running with its progress.
#pragma once

#include <string>
#include <vector>

class BlockInstance;
class CommandQueue;
class CueDmxTrigger;
class CueList;
struct Cue;

class CueWindow {
public:
    // `paused`: the clock holds, and with it any fade.
    void Draw(bool* open, const CueList& cues, const std::vector<BlockInstance*>& instances, bool paused,
              const CueDmxTrigger& trigger, CommandQueue& commands);
    // G and B, taken only when Dear ImGui does not want the keyboard.
    static void TakeKeys(CommandQueue& commands);

private:
    void DrawSelected(const CueList& cues, const std::vector<BlockInstance*>& instances, CommandQueue& commands);
    int selected_ = -1;
    int recordInstance_ = 0;
    // The selected cue's fields while they are typed in (Enter takes them).
    int editing_ = -1;
    char name_[257] = {};
    std::vector<std::string> texts_;
    char universe_[32] = "artnet:1";
    int channel_ = 1;
};
