// What Tavrin and tavrin-blockhost.exe must agree on, byte for byte: the call
// codes, the log records on the pipe, and the fault record the child leaves
// when it dies. Both ends include this one header.
#pragma once

#include <cstdint>

#include "block/BlockApiTable.h"

// Call codes: an entry point's slot in the table, or one of the extra calls.
enum ProxyCallCode : std::uint16_t {
#define TAVRIN_SLOT_CODE(name) k##name,
    TAVRIN_BLOCK_ENTRY_POINTS(TAVRIN_SLOT_CODE)
#undef TAVRIN_SLOT_CODE
    kProxyHello = 1000,    // load the library; the answer says which entry points it exports
    kProxyMeasure = 1001,  // an empty round trip: sends what is queued, and measures
};

// What an image input's feed carries: nothing, pixels in a shared area, or
// the test colour as four numbers the child clears its own texture to.
enum ImageFeedKind : std::uint32_t { kImageFeedNone = 0, kImageFeedPixels = 1, kImageFeedColour = 2 };

// One log line on the pipe: this header, then the source's and the text's bytes.
struct ProxyLogRecordHeader {
    std::int32_t level, category, line;
    std::uint32_t sourceBytes, textBytes;
};
// Longer texts are refused by the reading end.
constexpr std::uint32_t kMaxProxyLogTextBytes = 8192;

// What the child leaves in the channel's status area when it dies of an
// exception, before it ends.
struct ProxyFaultRecord {
    static constexpr std::uint32_t kWritten = 0x544C4146;  // "FALT"
    std::uint32_t written;
    std::uint32_t code;
    std::uint32_t blockThread;  // not the thread serving the host's calls
    // The place (from 1) in its batch of the call the serving thread was
    // running; 0 when unknown or on another thread. A queued setter's fault
    // is then named as the setter's, not as the call that sent the batch.
    std::uint32_t callNumber;
    std::uint64_t offset;       // from the base of `module`
    char module[260];           // file name of the module the fault was in; may be empty
};
