// Tavrin's current set-up, saved in the background so nothing is lost when
// Tavrin itself dies: at most every 2 s and only when something changed, to
// a session file of this run's own in %LOCALAPPDATA%\Tavrin\Autosave (or the
// folder TAVRIN_AUTOSAVE_DIR names). Each save writes a new file and renames
// it over the last, so a kill never leaves half a session. A run that ends
// normally removes its files; a run that did not leaves them behind, and the
// next start offers to restore them.
//
// A running Tavrin holds its lock file open without sharing: another start
// can delete only the locks of runs that have ended, and takes only their
// sessions as left behind.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

class HostApp;

class Autosave {
public:
    Autosave() = default;
    Autosave(const Autosave&) = delete;
    Autosave& operator=(const Autosave&) = delete;
    ~Autosave();

    // The newest session a run that did not end normally left behind, and
    // the files of every such run; false when there is none.
    static bool FindLeftBehind(std::string* session);
    // Removes what runs that ended without cleaning up left behind.
    static void ForgetLeftBehind();

    // Takes this run's lock; false when the folder cannot be written.
    bool Start();
    // Called every frame: saves when 2 s have passed and the set-up changed.
    void Tick(const HostApp& host, std::uint64_t nowMs);
    // The run ends normally: its session and lock go.
    void EndCleanly();

private:
    HANDLE lock_ = INVALID_HANDLE_VALUE;
    std::string lockPath_, session_;
    std::string lastSaved_;
    std::uint64_t lastCheckMs_ = 0;
};
