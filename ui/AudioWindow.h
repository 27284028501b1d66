// View > "Audio" (F9): the sound audio mappings follow (a file, a capture
// device, or none), started and stopped here, "Listen", the band edges, a
// level meter and a live spectrum of the last frame's sound, and the tempo
// (typed, tapped, followed) with the beat it is on. Every change is posted
// as a command; the T key taps the tempo while no widget wants the keyboard.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

class CommandQueue;
class HostInputs;

class AudioWindow {
public:
    void Draw(bool* open, HWND owner, const HostInputs& inputs, double shownTime, CommandQueue& commands);
    static void TakeKeys(CommandQueue& commands);

private:
    void DrawSource(HWND owner, const HostInputs& inputs, CommandQueue& commands);
    void DrawTempo(const HostInputs& inputs, double shownTime, CommandQueue& commands);
    std::vector<std::string> devices_;
    std::string listError_;
    bool listed_ = false;
    double lowEdge_ = 0.0, highEdge_ = 0.0;
    bool editingEdges_ = false;
    double bpm_ = 0.0;
    bool editingBpm_ = false;
    double onsetShownUntil_ = 0.0;
};
