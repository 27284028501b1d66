// What an offline render is asked for, and the plain decisions about it: the
// time of each frame, the files' names, and whether the settings make sense.
#pragma once

#include <string>
#include <vector>

enum class RenderFormat { Png, Hap };

struct RenderSettings {
    std::string folder;  // UTF-8
    int frames = 100;
    double fps = 30.0;
    double start = 0.0;
    // A chunk of a longer render: frame k is that render's frame startFrame + k,
    // its time and its file's number worked out from the whole frame number.
    long long startFrame = 0;
    // Seconds of the render's frames before the first one rendered and not
    // written, for blocks and inputs that carry state from frame to frame.
    double preroll = 0.0;
    RenderFormat format = RenderFormat::Png;
    bool alpha = false;  // HAP: DXT5 (Hap5) instead of DXT1 (Hap1)
    // The output size for the render; 0 keeps the current one.
    int width = 0;
    int height = 0;
};

// Frame k's time: start + (startFrame + k) / fps, computed, never summed (so
// a chunk's frame is the same double as the whole render's). k is negative
// in the pre-roll.
double RenderFrameTime(const RenderSettings& settings, int frame);
// How many frames the pre-roll renders: ceil(preroll × fps), never from
// before time 0.
int RenderPrerollFrames(const RenderSettings& settings);

// "<name>_00042.png" (five digits at least, more past 99,999), and "<name>.mov".
std::string RenderPngName(const std::string& instanceName, long long frame);
std::string RenderMovieName(const std::string& instanceName);

// An instance's name in file names: its block file's name without the
// extension, and its number as its window shows it ("demo_scene-0"). ASCII
// letters, digits, '-', '_', '.' and every non-ASCII character are kept;
// spaces and other punctuation become '_', so no name needs quoting.
std::string RenderInstanceName(const std::string& blockPath, int index);

// "1920x1080" (or "1920X1080"), each side 1 to 16384.
bool ParseRenderSize(const std::string& text, int* width, int* height);

// Empty when the settings can be rendered, else what is wrong.
std::string RenderSettingsProblem(const RenderSettings& settings);

// A render command's arguments ({"folder": …, "frames": 10, "fps": 25, and
// optionally "start", "startFrame", "preroll", "format" ("png" or "hap"),
// "alpha", "width", "height"}) as settings; false with why. Whether they can
// be rendered is RenderSettingsProblem's to say.
bool RenderSettingsFromJson(const std::string& text, RenderSettings* settings, std::string* why);
// The settings as those arguments, every member written.
std::string RenderSettingsToJson(const RenderSettings& settings);
