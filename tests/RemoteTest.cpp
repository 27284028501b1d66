// The remote control's decisions without a socket: which request is let in
// and what it asks, the state copy and its change marks, the JSON it is
// given as, and the values a client's numbers become.
#include <gtest/gtest.h>

#include <cstring>

#include <nlohmann/json.hpp>

#include "block/BlockInstance.h"
#include "properties/PropertyText.h"
#include "cues/Cue.h"
#include "properties/ExposedProperty.h"
#include "remote/RemoteControl.h"
#include "remote/RemoteJson.h"
#include "remote/RemoteRequest.h"
#include "remote/RemoteState.h"
#include "support/AllocationCounter.h"

namespace {
// The default Host carries the same port as Loopback() below, so a case that names no host gets
// past the Host check and is judged on the rest of the request.
RemoteRequest Get(const std::string& target, const std::string& host = "127.0.0.1:8080") {
    RemoteRequest r;
    r.method = "GET";
    r.target = target;
    r.host = host;
    return r;
}

// Starts from Get for the matching Host, then adds what a set needs. Cases that need POST, or a
// method cut short, change the method on the result.
RemoteRequest Put(const std::string& target, const std::string& body) {
    RemoteRequest r = Get(target);
    r.method = "PUT";
    r.contentType = "application/json";
    r.body = body;
    return r;
}

// Sets the port alone. With the other fields at their defaults a request without a token is let
// in, provided its Host is a loopback name with port 8080.
RemoteAccess Loopback() {
    RemoteAccess a;
    a.port = 8080;
    return a;
}
}  // namespace

// The table fixes an order of checks too: a POST to a property with the body {} gets 405, while a
// PUT with the same body gets 400, so the method is judged before the body.
TEST(RemoteRequests, EachIsLetInOrRefusedWithTheRightStatus) {
    RemoteAccess tokened;
    tokened.loopback = false;
    tokened.port = 8080;
    tokened.token = "secret-token-1";
    // Takes the request by value and returns the altered copy, so it can wrap Get or Put inside a
    // table row. An origin needs its flag set as well, since its presence is held apart from its
    // text. The names are compared with strcmp because == would compare pointers.
    const auto with = [](RemoteRequest r, const char* field, const std::string& value) {
        if (!std::strcmp(field, "origin")) {
            r.origin = value;
            r.hasOrigin = true;
        } else if (!std::strcmp(field, "type")) {
            r.contentType = value;
        } else if (!std::strcmp(field, "auth")) {
            r.authorization = value;
        }
        return r;
    };
    const std::string level = "/api/v1/instances/0/properties/level";
    const struct {
        const char* what;
        RemoteRequest request;
        RemoteAccess access;
        int status;
        RemoteRouteKind kind;
    } cases[] = {
        {"the state", Get("/api/v1/state"), Loopback(), 200, RemoteRouteKind::State},
        {"the page", Get("/"), Loopback(), 200, RemoteRouteKind::Page},
        {"localhost by name", Get("/api/v1/state", "LocalHost:8080"), Loopback(), 200, RemoteRouteKind::State},
        {"IPv6 loopback", Get("/api/v1/state", "[::1]:8080"), Loopback(), 200, RemoteRouteKind::State},
        {"a rebound name", Get("/api/v1/state", "evil.example:8080"), Loopback(), 403, RemoteRouteKind::Refused},
        {"a loopback name on another port", Get("/api/v1/state", "localhost:8081"), Loopback(), 403, RemoteRouteKind::Refused},
        {"no port in Host", Get("/api/v1/state", "localhost"), Loopback(), 403, RemoteRouteKind::Refused},
        {"a name that starts as localhost", Get("/api/v1/state", "localhost.evil:8080"), Loopback(), 403, RemoteRouteKind::Refused},
        {"a property, escaped", Get("/api/v1/instances/2/properties/fx%2Fgain"), Loopback(), 200, RemoteRouteKind::GetProperty},
        {"a broken escape", Get("/api/v1/instances/0/properties/a%2"), Loopback(), 400, RemoteRouteKind::Refused},
        {"an escaped NUL", Get("/api/v1/instances/0/properties/a%00"), Loopback(), 400, RemoteRouteKind::Refused},
        {"an instance that is no number", Get("/api/v1/instances/x/properties/level"), Loopback(), 404, RemoteRouteKind::Refused},
        {"an unknown path", Get("/api/v2/state"), Loopback(), 404, RemoteRouteKind::Refused},
        {"a set", Put(level, "{\"value\": 1}"), Loopback(), 200, RemoteRouteKind::SetProperty},
        {"a set from Tavrin's page", with(Put(level, "{\"value\": 1}"), "origin", "http://127.0.0.1:8080"), Loopback(), 200,
         RemoteRouteKind::SetProperty},
        {"a set from another page", with(Put(level, "{\"value\": 1}"), "origin", "http://evil.example"), Loopback(), 403,
         RemoteRouteKind::Refused},
        {"a set as text/plain", with(Put(level, "{\"value\": 1}"), "type", "text/plain"), Loopback(), 415,
         RemoteRouteKind::Refused},
        {"JSON with a charset", with(Put(level, "{\"value\": 1}"), "type", "Application/JSON; charset=utf-8"), Loopback(), 200,
         RemoteRouteKind::SetProperty},
        {"a set of bad JSON", Put(level, "{\"value\""), Loopback(), 400, RemoteRouteKind::Refused},
        {"a set of no value", Put(level, "{}"), Loopback(), 400, RemoteRouteKind::Refused},
        {"a POST to a property", [&] { RemoteRequest r = Put(level, "{}"); r.method = "POST"; return r; }(), Loopback(), 405,
         RemoteRouteKind::Refused},
        {"a seek", [] { RemoteRequest r = Put("/api/v1/transport/seek", "{\"time\": 2.5}"); r.method = "POST"; return r; }(),
         Loopback(), 200, RemoteRouteKind::Seek},
        {"a cue by number", [] { RemoteRequest r = Put("/api/v1/cues/3/go", ""); r.method = "POST"; return r; }(), Loopback(), 200,
         RemoteRouteKind::FireCue},
        {"a WebSocket from another page", [&] { RemoteRequest r = with(Get("/api/v1/ws"), "origin", "http://evil.example"); r.upgrade = true; return r; }(),
         Loopback(), 403, RemoteRouteKind::Refused},
        {"no token", Get("/api/v1/state", "192.168.1.5:8080"), tokened, 401, RemoteRouteKind::Refused},
        {"a wrong token", with(Get("/api/v1/state", "h:8080"), "auth", "Bearer secret-token-2"), tokened, 401,
         RemoteRouteKind::Refused},
        {"a token one short", with(Get("/api/v1/state", "h:8080"), "auth", "Bearer secret-token-"), tokened, 401,
         RemoteRouteKind::Refused},
        {"the token", with(Get("/api/v1/state", "h:8080"), "auth", "Bearer secret-token-1"), tokened, 200, RemoteRouteKind::State},
        {"the token in the query", Get("/?a=1&token=secret%2Dtoken-1", "h:8080"), tokened, 200, RemoteRouteKind::Page},
        {"the scheme in lower case", with(Get("/api/v1/state", "h:8080"), "auth", "bearer secret-token-1"), tokened, 200,
         RemoteRouteKind::State},
        {"another scheme", with(Get("/api/v1/state", "h:8080"), "auth", "Basic secret-token-1"), tokened, 401,
         RemoteRouteKind::Refused},
        {"two Host headers", [] { RemoteRequest r = Get("/api/v1/state"); r.hostCount = 2; return r; }(), Loopback(), 400,
         RemoteRouteKind::Refused},
        // A method is one of a path's, whole: a part of one is no method.
        {"ST to play", [] { RemoteRequest r = Put("/api/v1/transport/play", ""); r.method = "ST"; return r; }(), Loopback(), 405,
         RemoteRouteKind::Refused},
        {"P to seek", [] { RemoteRequest r = Put("/api/v1/transport/seek", "{\"time\": 1}"); r.method = "P"; return r; }(),
         Loopback(), 405, RemoteRouteKind::Refused},
        {"E for the state", [] { RemoteRequest r = Get("/api/v1/state"); r.method = "E"; return r; }(), Loopback(), 405,
         RemoteRouteKind::Refused},
        {"PU to a property", [&] { RemoteRequest r = Put(level, "{\"value\": 1}"); r.method = "PU"; return r; }(), Loopback(),
         405, RemoteRouteKind::Refused},
        {"T to a property", [&] { RemoteRequest r = Get(level); r.method = "T"; return r; }(), Loopback(), 405,
         RemoteRouteKind::Refused},
        {"a caption with a NUL", Put(level, "{\"value\": \"a\\u0000b\"}"), Loopback(), 400, RemoteRouteKind::Refused},
    };
    for (const auto& c : cases) {
        const RemoteRoute route = RouteRequest(c.request, c.access);
        // Only a refusal's status is read from the route; an accepted one counts as 200 here, so
        // one column serves both.
        EXPECT_EQ(route.kind == RemoteRouteKind::Refused ? route.status : 200, c.status) << c.what << ": " << route.error;
        EXPECT_EQ(route.kind, c.kind) << c.what;
        if (route.kind == RemoteRouteKind::Refused) {
            EXPECT_FALSE(route.error.empty()) << c.what;
        }
    }
    // The path is split before its escapes are undone: fx%2Fgain stays one segment and then
    // becomes fx/gain. Undone first, the slash would make two segments, and the path would no
    // longer have a property route's form.
    EXPECT_EQ(RouteRequest(Get("/api/v1/instances/2/properties/fx%2Fgain"), Loopback()).property, "fx/gain");
}

// A body's value becomes the plain text that properties are written from: a string loses its
// quotes, and an array of numbers is joined with a comma and a space. Booleans, empty, mixed or
// nested arrays and a body that is no object are refused, as is 1e400, which is past the largest
// double, about 1.8e308.
TEST(RemoteRequests, BodiesAndSocketMessagesBecomeValueTexts) {
    const struct {
        const char* body;
        bool ok;
        const char* text;
    } cases[] = {
        {"{\"value\": 0.5}", true, "0.5"},
        {"{\"value\": \"Loud\"}", true, "Loud"},
        {"{\"value\": [1, 0.25, 3]}", true, "1, 0.25, 3"},
        {"{\"value\": 7}", true, "7"},
        {"{\"value\": true}", false, ""},
        {"{\"value\": []}", false, ""},
        {"{\"value\": [1, \"a\"]}", false, ""},
        {"{\"value\": [[1]]}", false, ""},
        {"{\"value\": 1e400}", false, ""},
        {"[1]", false, ""},
        {"{\"value\": [[[[[[[[[[1]]]]]]]]]]}", false, ""},
    };
    for (const auto& c : cases) {
        std::string text, why;
        EXPECT_EQ(ValueTextOfBody(c.body, &text, &why), c.ok) << c.body << ": " << why;
        // The text is compared only after a success; the empty ones in the refused rows are
        // placeholders.
        if (c.ok) {
            EXPECT_EQ(text, c.text) << c.body;
        }
    }
    // One action is reused for all the messages, so each successful parse has to set the kind
    // anew: the subscribe below must not be left as a Set.
    RemoteAction action;
    std::string why;
    // An array of one number gives the same text as the bare number: [2] becomes 2.
    ASSERT_TRUE(ParseSocketAction("{\"action\":\"set\",\"instance\":1,\"property\":\"level\",\"value\":[2]}", &action, &why));
    EXPECT_EQ(action.kind, RemoteAction::Kind::Set);
    EXPECT_EQ(action.instance, 1);
    EXPECT_EQ(action.text, "2");
    // With neither instance nor property, a subscribe asks for everything; once an instance is
    // given it must be a valid one, and -1 below is refused.
    ASSERT_TRUE(ParseSocketAction("{\"action\":\"subscribe\"}", &action, &why));
    EXPECT_EQ(action.kind, RemoteAction::Kind::SubscribeAll);
    // In turn: a negative instance, a set without a target, an unknown action, no action, text
    // that is not JSON, and a set that lacks only its value.
    for (const char* bad : {"{\"action\":\"subscribe\",\"instance\":-1,\"property\":\"a\"}", "{\"action\":\"set\"}",
                            "{\"action\":\"jump\"}", "{}", "nonsense", "{\"action\":\"set\",\"instance\":0,\"property\":\"a\"}"})
        EXPECT_FALSE(ParseSocketAction(bad, &action, &why)) << bad;
}

TEST(RemoteRequests, ListenAddresses) {
    const struct {
        const char* text;
        bool ok;
        const char* address;
        int port;
    } cases[] = {{"8080", true, "127.0.0.1", 8080},       {"0.0.0.0:9000", true, "0.0.0.0", 9000},
                 {"[::1]:8081", true, "::1", 8081},       {"65536", false, "", 0},
                 {"0", false, "", 0},                     {"::1:80", false, "", 0},
                 {"host:", false, "", 0},                 {"", false, "", 0}};
    for (const auto& c : cases) {
        std::string address;
        int port = 0;
        EXPECT_EQ(ParseListenAddress(c.text, &address, &port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(address, c.address) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
    EXPECT_TRUE(IsLoopbackAddress("127.0.0.1"));
    EXPECT_TRUE(IsLoopbackAddress("::1"));
    EXPECT_FALSE(IsLoopbackAddress("0.0.0.0"));
}

// WriteValueInRange returns null once it has written the value and something else when it refuses
// the text. A number out of range is clamped and counts as written; a text that does not fit the
// property is refused and leaves the old value.
TEST(RemoteValues, NumbersFromOutsideAreKeptInRangeAsOscKeepsThem) {
    VornalExposedPropertyFloat level;
    level.valueCount = 1;
    level.rangeMin = 0.0f;
    level.rangeMax = 10.0f;
    // No range is set for the colour here, yet its components are held from 0 to 1: below, -1
    // becomes 0 and 2 becomes 1.
    VornalExposedPropertyFloat tint;
    tint.type = TypeCode(ExposedPropertyType::Colour);
    tint.valueCount = 4;
    VornalExposedPropertyInt mode;
    mode.type = TypeCode(ExposedPropertyType::Enum);
    mode.enums = {"Soft", "Hard", "Loud"};
    EXPECT_EQ(WriteValueInRange(level, "50"), nullptr);
    EXPECT_EQ(level.Values()[0], 10.0f);
    // Far past the largest float, about 3.4e38, but still a number, so it ends at the maximum and
    // is not refused.
    EXPECT_EQ(WriteValueInRange(level, "1e300"), nullptr);
    EXPECT_EQ(level.Values()[0], 10.0f);
    // NaN compares false with both ends of a range, so clamping cannot place it and it has to be
    // refused. Two numbers for a property of one value are refused as well, and the 10 stays.
    EXPECT_NE(WriteValueInRange(level, "nan"), nullptr);
    EXPECT_NE(WriteValueInRange(level, "1, 2"), nullptr);
    EXPECT_EQ(level.Values()[0], 10.0f);
    EXPECT_EQ(WriteValueInRange(tint, "0.5, -1, 2, 1"), nullptr);
    EXPECT_EQ(tint.Values()[1], 0.0f);
    EXPECT_EQ(tint.Values()[2], 1.0f);
    // An enum takes an entry's name or its index; the name Loud is stored as index 2.
    EXPECT_EQ(WriteValueInRange(mode, "Loud"), nullptr);
    EXPECT_EQ(mode.value, 2);
    EXPECT_EQ(WriteValueInRange(mode, "9"), nullptr);  // an index past the entries: the last
    EXPECT_EQ(mode.value, 2);
    EXPECT_EQ(WriteValueInRange(mode, "0"), nullptr);
    EXPECT_EQ(mode.value, 0);
    EXPECT_NE(WriteValueInRange(mode, "Nope"), nullptr);
}

// Each frame goes the same way: Fill writes the source's values into Back(), Publish hands that
// state over, and TakeNewest gives the reader the latest one published.
TEST(RemoteState, ValuesAreCopiedEachFrameWithTheFrameTheyChangedIn) {
    VornalExposedPropertyFloat level;
    level.id = level.name = "level";
    level.valueCount = 1;
    level.rangeMin = 0.0f;
    level.rangeMax = 10.0f;
    level.inlineValues[0] = 0.9f;
    VornalExposedPropertyInt mode;
    mode.id = mode.name = "mode";
    mode.type = TypeCode(ExposedPropertyType::Enum);
    mode.enums = {"Soft", "Hard"};
    mode.value = 1;
    VornalExposedPropertyString caption;
    caption.id = caption.name = "caption";
    std::strcpy(caption.editBuffer, "hi \"there\"");
    VornalExposedPropertyImage image;
    image.id = image.name = "picture";
    BlockInstance instance;
    // The order here is the index used in the JSON, in AppendValuePush and by FindProperty: level
    // 0, mode 1, caption 2, picture 3.
    instance.properties = {&level, &mode, &caption, &image};
    std::vector<BlockInstance*> instances{&instance};
    std::vector<Cue> cues(1);
    cues[0].name = "Opening";
    RemoteSource source;
    // The source points at the vectors, so later changes to level and to the instance's properties
    // reach the next Fill without setting it up again.
    source.instances = &instances;
    source.cues = &cues;

    RemoteStateMaker maker;
    RemoteStateExchange exchange;
    // Back() is asked for again before each Fill, as the state filled last has been given away by
    // Publish.
    maker.Fill(source, 1, &exchange.Back());
    exchange.Publish();
    const RemoteState* first = exchange.TakeNewest();
    ASSERT_NE(first, nullptr);
    // This copy keeps the first shape alive. Were it freed, a later shape could be made at the
    // same address, and the pointer comparisons below would mean nothing.
    const std::shared_ptr<const RemoteShape> shape = first->shape;
    const nlohmann::json state = nlohmann::json::parse(StateJson(*first));
    const auto& properties = state["instances"][0]["properties"];
    // Values travel as text, even numbers, while a limit such as max is a JSON number. An enum
    // gives its entry's name, and an image has no value to give, so it is null and read-only.
    EXPECT_EQ(properties[0]["value"], "0.9");
    EXPECT_EQ(properties[0]["max"], 10);
    EXPECT_EQ(properties[1]["value"], "Hard");
    EXPECT_EQ(properties[2]["value"], "hi \"there\"");
    EXPECT_TRUE(properties[3]["value"].is_null());
    EXPECT_TRUE(properties[3]["readOnly"].get<bool>());
    EXPECT_EQ(state["cues"]["list"][0]["name"], "Opening");

    // Frames that change one value: only its slot says so, and nothing is allocated.
    maker.Fill(source, 2, &exchange.Back());
    exchange.Publish();
    maker.Fill(source, 3, &exchange.Back());
    exchange.Publish();
    // Counting starts after three frames have been filled, so what the first fills have to
    // allocate is left out and only the steady state is measured.
    const long long before = ThisThreadAllocationCount();
    for (std::uint64_t frame = 4; frame < 40; ++frame) {
        // The values run from 4 to 39, past rangeMax 10, and the push below still says 39: Fill
        // copies what the property holds and does not clamp it.
        level.inlineValues[0] = static_cast<float>(frame);
        maker.Fill(source, frame, &exchange.Back());
        exchange.Publish();
    }
    EXPECT_EQ(ThisThreadAllocationCount(), before);
    // A reader that skipped states still sees every change since the one it read.
    const RemoteState* latest = exchange.TakeNewest();
    // The same pointer means the same instances and properties, so indexes and slots looked up
    // earlier still hold.
    EXPECT_EQ(latest->shape, shape);
    EXPECT_EQ(latest->frame, 39u);
    // A mark is the number of the frame in which the value last changed, not a flag. A reader that
    // last read frame 1 compares with 1: level's 39 is newer and has to be sent, mode's 1 is not,
    // however many states were skipped between.
    EXPECT_EQ(latest->changed[shape->instances[0].properties[0].slot], 39u);
    EXPECT_EQ(latest->changed[shape->instances[0].properties[1].slot], 1u);
    std::string push;
    AppendValuePush(*latest, 0, 0, &push);
    EXPECT_EQ(push, "{\"type\":\"value\",\"instance\":0,\"property\":\"level\",\"value\":\"39\"}");

    // Another property: a new shape, every value marked in the frame it came.
    VornalExposedPropertyFloat speed;
    speed.id = speed.name = "speed";
    speed.valueCount = 1;
    instance.properties.push_back(&speed);
    maker.Fill(source, 40, &exchange.Back());
    exchange.Publish();
    latest = exchange.TakeNewest();
    EXPECT_NE(latest->shape, shape);
    EXPECT_EQ(latest->shape->FindProperty(0, "speed"), 4);
    // Mode still has its old value but is marked 40, so a reader that last read frame 39 finds
    // every value newer and takes them all under the new shape. The slot is looked up in that
    // shape, because slots belong to the shape they came from.
    EXPECT_EQ(latest->changed[latest->shape->instances[0].properties[1].slot], 40u);
    // There is no instance 1: an index out of range gives -1, as does not finding the property.
    EXPECT_EQ(latest->shape->FindProperty(1, "speed"), -1);
}
