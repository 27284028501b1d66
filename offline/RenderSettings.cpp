/*
 * Works out frame times, pre-roll length and file names for a render, and checks sizes and
 * settings. The functions keep no state and depend only on their arguments. RenderSettingsProblem
 * sets the ranges the arithmetic relies on, such as a frame rate above 0, so it belongs before the
 * timing functions.
 */
#include "offline/RenderSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

double RenderFrameTime(const RenderSettings& settings, int frame) {
    // The frame numbers are added as integers before the division: with `startFrame` 100 at 25
    // fps, frame 2 is 102 / 25 = 4.08 s after the start, exactly as frame 102 of the whole render.
    return settings.start + static_cast<double>(settings.startFrame + frame) / settings.fps;
}

int RenderPrerollFrames(const RenderSettings& settings) {
    // Written as a negated test so that NaN gives no pre-roll as well.
    if (!(settings.preroll > 0.0)) return 0;
    // A whole number of frames' worth (0.5 s at 30) is that many, not one more for a rounding.
    const double wanted = std::ceil(settings.preroll * settings.fps - 1e-9);
    // Frames that exist between time 0 and the first one: a start of 1 s at 30 fps with
    // `startFrame` 10 gives 40, so a 2 s pre-roll wanting 60 gets 40.
    const double before = static_cast<double>(settings.startFrame) + std::floor(settings.start * settings.fps + 1e-9);
    return static_cast<int>(std::max(0.0, std::min(wanted, before)));
}

std::string RenderPngName(const std::string& instanceName, long long frame) {
    char number[24];
    std::snprintf(number, sizeof number, "%05lld", frame);
    return instanceName + "_" + number + ".png";
}

std::string RenderMovieName(const std::string& instanceName) { return instanceName + ".mov"; }

std::string RenderInstanceName(const std::string& blockPath, int index) {
    const std::size_t slash = blockPath.find_last_of("\\/");
    std::string name = blockPath.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // A dot in first place is kept, so ".scene" does not become an empty name; "a.b.dll" loses
    // just ".dll".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.' || u >= 0x80;
        if (!keep) c = '_';
    }
    if (name.empty()) name = "instance";
    return name + "-" + std::to_string(index);
}

bool ParseRenderSize(const std::string& text, int* width, int* height) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    auto side = [](const std::string& part, int* out) {
        for (char c : part)
            if (c < '0' || c > '9') return false;
        // Checked before atoi so the number cannot overflow; "000640" is refused for its length.
        if (part.size() > 5) return false;
        const int value = std::atoi(part.c_str());
        if (value < 1 || value > 16384) return false;
        *out = value;
        return true;
    };
    // Both sides are parsed into locals, so a bad height leaves the caller's width unchanged.
    int w = 0, h = 0;
    if (!side(text.substr(0, x), &w) || !side(text.substr(x + 1), &h)) return false;
    *width = w;
    *height = h;
    return true;
}

std::string RenderSettingsProblem(const RenderSettings& s) {
    if (s.folder.empty()) return "no folder to render into was given";
    if (s.frames < 1 || s.frames > 10000000) return "the number of frames must be from 1 to 10000000";
    // The negated comparison catches NaN, which a plain `fps <= 0` would let through.
    if (!(s.fps > 0.0) || s.fps > 1000.0 || !std::isfinite(s.fps)) return "the frame rate must be above 0 and at most 1000";
    if (!std::isfinite(s.start) || s.start < 0.0) return "the start time must be 0 or later";
    if (s.startFrame < 0 || s.startFrame > 1000000000) return "the start frame must be from 0 to 1000000000";
    if (!(s.preroll >= 0.0) || s.preroll > 3600.0) return "the pre-roll must be from 0 to 3600 seconds";
    // 0x0 means the current size; one zero side, as in 1920x0, is refused.
    if ((s.width != 0 || s.height != 0) && (s.width < 1 || s.height < 1 || s.width > 16384 || s.height > 16384))
        return "the size must be from 1x1 to 16384x16384";
    return std::string();
}
