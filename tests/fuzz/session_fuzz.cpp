// Session files with every input's fields: what File > Open Session and the
// autosave read back. What a session reads, it writes again and reads the same.
#include <cstdlib>
#include <string>

#include "app/Session.h"
#include "tests/fuzz/FuzzTouch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Session session;
    std::string error;
    if (!SessionFromJson(text, "C:\\sessions", &session, &error)) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    const std::string written = SessionToJson(session);
    Session again;
    if (!SessionFromJson(written, "C:\\sessions", &again, &error) || SessionToJson(again) != written) std::abort();
    return 0;
}
