/*
 * Serves HTTP and WebSocket clients from one thread that runs an io_context. A connection starts
 * as an HttpSession: RouteRequest decides each request, which is then answered at once, held until
 * a frame's state or a command's result arrives, or handed with its socket to a SocketSession.
 * Impl polls for the newest state and passes it to the waiting requests first, then to the
 * WebSockets. The sessions, their lists and the state pointer take no lock, because they belong to
 * that thread once it runs; the atomic counters are what other threads read meanwhile. Stop joins
 * the thread before it takes anything apart.
 */
#include "remote/RemoteServer.h"

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <windows.h>

#include "commands/CommandTable.h"
#include "remote/BeastRequest.h"
#include "remote/ControlPage.h"
#include "remote/RemoteJson.h"
#include "remote/RemoteRequest.h"
#include "remote/WriteGatheringStream.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {
// Declared ahead because Impl keeps lists of pointers to both, while their bodies need Impl
// complete.
class HttpSession;
class SocketSession;

// Adds the kernel and user time the thread has used. A null handle or a failed call gives 0, so a
// server without figures reads as idle.
double ThreadCpuSeconds(HANDLE thread) {
    FILETIME created, exited, kernel, user;
    if (!thread || !GetThreadTimes(thread, &created, &exited, &kernel, &user)) return 0.0;
    auto seconds = [](const FILETIME& t) {
        // A FILETIME counts units of 100 ns in two 32-bit halves. The high half is widened before
        // the shift, or its bits would be lost; a low half of 25,000,000 with a high half of 0
        // gives 2.5 seconds.
        return static_cast<double>(static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

// What a set (a PUT or a WebSocket's "set") becomes: a command against the
// instance the state numbers so, or why not, with the status to answer.
struct SetRequest {
    // 200 means `command` is filled in; with another status only `error` counts.
    int status = 200;
    std::string error;
    HostCommand command;
};

// Checks the instance, then the property, then whether it may be set, and builds the command last.
// The state must have a shape. The number a client gives is a position in this shape's list, so
// the command carries the instance's serial instead.
SetRequest MakeSet(const RemoteState& state, int instance, const std::string& property, const std::string& text) {
    SetRequest r;
    const RemoteShape& shape = *state.shape;
    if (instance < 0 || static_cast<std::size_t>(instance) >= shape.instances.size()) {
        r.status = 404;
        r.error = "no instance is numbered " + std::to_string(instance);
        return r;
    }
    const int found = shape.FindProperty(instance, property);
    if (found < 0) {
        r.status = 404;
        // The id is the client's own text, so at most 64 bytes of it are repeated in the error.
        r.error = "instance " + std::to_string(instance) + " has no property with the id \"" + property.substr(0, 64) + "\"";
        return r;
    }
    const RemotePropertyShape& p = shape.instances[static_cast<std::size_t>(instance)].properties[static_cast<std::size_t>(found)];
    if (p.readOnly) {
        r.status = 400;
        r.error = "the property \"" + p.id + "\" is not set from outside (a read-out, an image or a generated list)";
        return r;
    }
    // Kept inside the range, as OSC keeps it.
    r.command = Cmd::SetValue{BySerial(shape.instances[static_cast<std::size_t>(instance)].serial), p.id, text, true};
    return r;
}
}  // namespace

// What the sessions share. They hold a plain reference to it, and their destructors still count
// down in it, so it must outlive the last of them.
struct RemoteServer::Impl {
    Impl(CommandQueue& commands, RemoteStateExchange& states) : commands(commands), states(states) {}

    CommandQueue& commands;
    RemoteStateExchange& states;
    RemoteAccess access;
    // Null until a state has been taken, and replaced at each poll, so a session reads it afresh
    // instead of keeping the pointer.
    const RemoteState* state = nullptr;  // the newest taken; the server thread's alone
    // Owns its sessions while they wait for a frame. One whose wait has ended leaves the list at
    // the next new frame.
    std::vector<std::shared_ptr<HttpSession>> waiting;
    // Weak, as are the sockets: a session lives by the handlers of its pending operations, and the
    // list alone does not keep it.
    std::vector<std::weak_ptr<HttpSession>> httpSessions;  // every HTTP connection, to make room among them
    std::vector<std::weak_ptr<SocketSession>> sockets;
    // HTTP and WebSocket connections together, for the server thread's own limits. `openNow`
    // follows it as an atomic for Figures.
    int open = 0;
    std::atomic<std::uint64_t> requests{0}, refused{0}, pushes{0}, dropped{0};
    std::atomic<int> openNow{0}, socketsNow{0};
    // A real handle to the server thread, which lets another thread ask for its CPU time.
    HANDLE threadHandle = nullptr;
    int port = 0;
    std::uint64_t lastFrame = 0;  // of the last state answered from

    // Made last, ended first: the sessions its handlers hold end while the rest still stands.
    std::optional<net::io_context> io;
    // Both refer to `io`, so they are declared after it and destroyed before it.
    std::optional<tcp::acceptor> acceptor;
    std::optional<net::steady_timer> poll;
    std::thread thread;

    void Accept();
    bool MakeRoom(const std::string& address);
    int SocketsFrom(const std::string& address) const;
    bool DropOneStillSending(const std::string* address);
    void WaitForState();
    void OnState();
    void RefuseBusy(tcp::socket socket);
};

namespace {
using Clock = std::chrono::steady_clock;

// The peer's address without its port, which is what the limits for one address compare. A peer
// already gone gives an empty text, and such connections count together as one address.
std::string AddressOf(const tcp::socket& socket) {
    beast::error_code ec;
    const tcp::endpoint peer = socket.remote_endpoint(ec);
    return ec ? std::string() : peer.address().to_string();
}

// One WebSocket client: the state when it connects and whenever the shape
// changes, then every change of what it subscribed to, at most once a state.
class SocketSession : public std::enable_shared_from_this<SocketSession> {
public:
    // Takes over the socket of an HttpSession with the bytes read past its request. It counts
    // itself as open here, while the HttpSession gives up its own count when it ends, so for a
    // moment the connection counts twice.
    SocketSession(tcp::socket socket, std::string alreadyRead, std::string address, RemoteServer::Impl& server)
        : ws_(WriteGatheringStream(std::move(socket), RemoteServer::kMostUnsentBytes, std::move(alreadyRead))),
          server_(server), address_(std::move(address)) {
        ++server_.open;
        ++server_.openNow;
    }
    ~SocketSession() {
        --server_.open;
        --server_.openNow;
        // Only a finished handshake was added to `socketsNow`, so only that is taken off again.
        if (opened_) --server_.socketsNow;
    }

    // Apart from the constructor because shared_from_this needs a shared_ptr that already owns the
    // session. Call it once, right after make_shared.
    void Start(http::request<http::string_body> request) {
        ws_.next_layer().KeepAlive(shared_from_this());
        websocket::stream_base::timeout timeout;
        timeout.handshake_timeout = std::chrono::seconds(RemoteServer::kIdleSeconds);
        timeout.idle_timeout = std::chrono::seconds(RemoteServer::kIdleSeconds);
        timeout.keep_alive_pings = true;  // a page left open answers the pings and stays
        // The options go in before async_accept, since the handshake already uses its timeout and
        // the decorated response.
        ws_.set_option(timeout);
        ws_.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& response) { response.set(http::field::server, "Tavrin"); }));
        // A longer message makes the read fail, and the failed read ends the session.
        ws_.read_message_max(RemoteServer::kBodyLimit);
        ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
    }

    bool Closed() const { return closed_; }
    const std::string& Address() const { return address_; }

    // Called for each new frame. A new shape sends the whole state, otherwise only the changed
    // values the client follows; then come the clock and the replies to its sets.
    void OnState(const RemoteState& state) {
        if (!opened_ || closed_) return;
        const RemoteShape& shape = *state.shape;
        // Compares pointers, not contents. Holding the old shape keeps its address from being
        // reused, so equal pointers mean the same shape.
        if (state.shape != shape_) {
            shape_ = state.shape;
            // Slots are numbered by shape, so the flags are rebuilt before a slot of the new one
            // is looked up.
            Resolve();
            Send(StatePushJson(state));
        } else {
            std::string message;
            for (std::size_t i = 0; i < shape.instances.size(); ++i) {
                const auto& properties = shape.instances[i].properties;
                for (std::size_t k = 0; k < properties.size(); ++k) {
                    const std::size_t slot = properties[k].slot;
                    // `changed` holds the frame a slot last changed in, so frames that were
                    // skipped lose nothing. With `seen_` at 10 and a state of frame 13, a value
                    // changed in frame 11 is sent and one changed in frame 9 is not.
                    if (state.changed[slot] <= seen_ || !(all_ || subscribed_[slot])) continue;
                    message.clear();
                    AppendValuePush(state, static_cast<int>(i), static_cast<int>(k), &message);
                    Send(message);
                }
            }
        }
        // Also moved on after a whole state, so the values in it are not pushed a second time.
        seen_ = state.frame;
        // The clock for whoever follows everything, four times a second and when it starts or stops.
        const Clock::time_point now = Clock::now();
        if (all_ && (state.transport.playing != lastPlaying_ || now - lastTransport_ >= std::chrono::milliseconds(250))) {
            lastPlaying_ = state.transport.playing;
            lastTransport_ = now;
            std::string message = "{\"type\":\"transport\",\"transport\":";
            AppendTransportJson(state.transport, &message);
            Send(message + "}");
        }
        // `k` moves on only past a set that is kept, because erasing one puts the next in its
        // place.
        for (std::size_t k = 0; k < sets_.size();) {
            const CommandResult result = server_.commands.Result(sets_[k].ticket);
            // A set applied in a later frame than this state would be echoed with its old value.
            // One applied in frame 20 stays pending at state 19 and is answered from state 20.
            if (result.state == CommandResult::State::Pending ||
                (result.state == CommandResult::State::Done && result.frame > state.frame)) {
                ++k;
                continue;
            }
            if (result.state == CommandResult::State::Done) {
                // Looked up again because the shape may have changed since the set was posted. A
                // property that is gone gets no echo.
                const int found = shape.FindProperty(sets_[k].instance, sets_[k].property);
                if (found >= 0) {
                    std::string message = "{\"type\":\"set\",";
                    std::string push;
                    AppendValuePush(state, sets_[k].instance, found, &push);
                    // Takes the push from its "instance" key on and puts it behind the "set" type,
                    // so the reply carries the same fields as a push. AppendValuePush has to write
                    // that key: substr throws when find gives npos.
                    message += push.substr(push.find("\"instance\""));
                    Send(message);
                }
            } else {
                SendError(IsRefusal(result.state) ? result.reason : "the set was lost");
            }
            sets_.erase(sets_.begin() + static_cast<std::ptrdiff_t>(k));
        }
    }

private:
    websocket::stream<WriteGatheringStream> ws_;
    beast::flat_buffer in_;
    RemoteServer::Impl& server_;
    std::string address_;
    bool opened_ = false, closed_ = false;
    // What it subscribed to, by instance number and id, and by slot in the current shape.
    bool all_ = false;
    // Kept by number and id, which still mean something after a shape change; `subscribed_` is
    // worked out from it.
    std::vector<std::pair<int, std::string>> wanted_;
    std::vector<char> subscribed_;
    std::shared_ptr<const RemoteShape> shape_;
    // The frame up to which this client has been told of changes.
    std::uint64_t seen_ = 0;
    bool lastPlaying_ = false;
    Clock::time_point lastTransport_{};
    // A set posted but not yet answered, with the names its echo is looked up by.
    struct PendingSet {
        CommandTicket ticket;
        int instance;
        std::string property;
    };
    std::vector<PendingSet> sets_;

    // Ends the handshake. The session joins the server's list only now, so no state reaches it
    // earlier. If no state exists yet, `shape_` stays null and the first OnState sends the whole
    // state as a new shape.
    void OnAccept(beast::error_code ec) {
        if (ec) return Drop(false);
        opened_ = true;
        ++server_.socketsNow;
        server_.sockets.push_back(weak_from_this());
        if (server_.state && server_.state->shape) {
            shape_ = server_.state->shape;
            seen_ = server_.state->frame;
            Resolve();
            Send(StatePushJson(*server_.state));
        }
        Read();
    }

    // Keeps one read pending, and starts the next after the message is handled. If handling it
    // closed the socket, that next read fails and lets go of the session.
    void Read() {
        ws_.async_read(in_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->Drop(false);
            // Copied out and consumed first, so the next message starts in an empty buffer.
            const std::string text = beast::buffers_to_string(self->in_.data());
            self->in_.consume(self->in_.size());
            if (self->ws_.got_binary()) self->SendError("a message is a text frame of JSON, not a binary frame");
            else self->OnMessage(text);
            self->Read();
        });
    }

    // Rebuilds the flags for each slot from `wanted_`. An id the shape lacks stays wanted, and
    // takes effect again if a later shape has it.
    void Resolve() {
        subscribed_.assign(shape_ ? shape_->slots : 0, 0);
        if (!shape_) return;
        for (const auto& [instance, id] : wanted_) {
            const int found = shape_->FindProperty(instance, id);
            if (found >= 0)
                subscribed_[shape_->instances[static_cast<std::size_t>(instance)].properties[static_cast<std::size_t>(found)].slot] = 1;
        }
    }

    // Carries out one client message. A failure is answered with an error message and leaves the
    // connection open.
    void OnMessage(const std::string& text) {
        RemoteAction action;
        std::string why;
        if (!ParseSocketAction(text, &action, &why)) return SendError(why);
        switch (action.kind) {
            // While `all_` is set, OnState sends every changed value, so unsubscribing a single
            // property does not silence it. The single subscriptions are kept beside it until
            // UnsubscribeAll clears both.
            case RemoteAction::Kind::SubscribeAll: all_ = true; break;
            case RemoteAction::Kind::UnsubscribeAll:
                all_ = false;
                wanted_.clear();
                Resolve();
                break;
            case RemoteAction::Kind::Subscribe:
            case RemoteAction::Kind::Unsubscribe: {
                // Before the first state there is no shape to check against: the name is taken as
                // it is, and Resolve looks it up when a shape arrives.
                if (shape_ && shape_->FindProperty(action.instance, action.property) < 0)
                    return SendError("instance " + std::to_string(action.instance) + " has no property with the id \"" +
                                     action.property.substr(0, 64) + "\"");
                const std::pair<int, std::string> key{action.instance, action.property};
                // Taking the old entry out first keeps each key in the list once, however often it
                // is subscribed. At most one entry can match, so going on after the erase misses
                // nothing.
                for (std::size_t k = 0; k < wanted_.size(); ++k)
                    if (wanted_[k] == key) wanted_.erase(wanted_.begin() + static_cast<std::ptrdiff_t>(k));
                // The limit bounds the memory a client can take and the work of each Resolve. With
                // 4096 held, a further one is not added and no error is sent.
                if (action.kind == RemoteAction::Kind::Subscribe && wanted_.size() < 4096) wanted_.push_back(key);
                Resolve();
                break;
            }
            case RemoteAction::Kind::Set: {
                if (!server_.state) return SendError("no frame has run yet");
                SetRequest set = MakeSet(*server_.state, action.instance, action.property, action.text);
                if (set.status != 200) return SendError(set.error);
                // One client cannot queue an unbounded number of sets between two frames.
                if (sets_.size() >= 256) return SendError("too many sets wait for a frame");
                // Nothing is answered yet: OnState looks up the ticket at later frames and sends
                // the echo or the error.
                sets_.push_back({server_.commands.Post(set.command, CommandSender::Remote), action.instance, action.property});
                break;
            }
        }
    }

    void SendError(const std::string& reason) {
        std::string message = "{\"type\":\"error\",\"error\":";
        AppendJsonString(reason, &message);
        message += '}';
        Send(message);
    }

    // The one way out for messages. A failed write closes the session and turns later calls into
    // no-ops, so the loops in OnState need not check for it.
    void Send(const std::string& message) {
        if (closed_) return;
        if (!ws_.next_layer().WriteTextFrame(message)) return Drop(ws_.next_layer().FellBehind());
        ++server_.pushes;
    }

    // A client whose unsent messages pass the limit has fallen behind; any other failure of the socket is its end.
    void Drop(bool slow) {
        // Returns on a second call, so one client is counted as dropped at most once.
        if (closed_) return;
        closed_ = true;
        if (slow) ++server_.dropped;
        beast::error_code ignored;
        // Closing the socket ends the pending read with an error, and its handler then gives up
        // its hold on the session.
        beast::get_lowest_layer(ws_).close(ignored);
    }
};

// One HTTP connection: requests read one at a time, each answered before the
// next is read; a request that needs a state or a command's result waits for
// the frame, at most kFrameWaitMs.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    // The buffer may grow past the largest header and body together, so the parser's limits, which
    // have their own answers, are met first. `timer_` takes its executor from `stream_`, which
    // must therefore stay declared before it.
    HttpSession(tcp::socket socket, std::string address, RemoteServer::Impl& server)
        : stream_(std::move(socket)), buffer_(RemoteServer::kHeaderLimit + RemoteServer::kBodyLimit + 4096),
          server_(server), timer_(stream_.get_executor()), address_(std::move(address)) {
        ++server_.open;
        ++server_.openNow;
    }
    ~HttpSession() { Uncount(); }

    void Start() { Read(); }
    bool Waiting() const { return wait_ != Wait::None; }
    const std::string& Address() const { return address_; }
    bool Counted() const { return counted_; }
    // Still sending its request line and headers (or idle between requests): what a full server lets go first.
    bool StillSending() const { return counted_ && readingHeader_; }
    bool Authenticated() const { return authenticated_; }
    Clock::time_point ReadSince() const { return readSince_; }

    // Let go for a newcomer: no longer counted from now, whenever its handlers end.
    void Drop() {
        Uncount();
        beast::error_code ignored;
        stream_.socket().close(ignored);
    }

    // Moves a waiting request on by one frame. A change that waited for its first state is posted
    // here and goes on waiting for its result; a read is answered and done.
    void OnState(const RemoteState& state) {
        if (wait_ == Wait::State) {
            if (IsSet()) Post(state);
            else AnswerFromState(state);
        } else if (wait_ == Wait::Result) {
            const CommandResult result = server_.commands.Result(ticket_);
            if (result.state == CommandResult::State::Pending) return;
            // Its answer is built from the result alone, so it need not wait for a state of that
            // frame.
            if (route_.kind == RemoteRouteKind::Command) return AnswerResult(result);
            // Answered from a state made after the command was applied, never one before.
            if (result.state == CommandResult::State::Done && result.frame > state.frame) return;
            if (result.state == CommandResult::State::Done) {
                AnswerFromState(state);
            } else {
                // A refused value is the request's mistake, 400; a refused action, such as Play or
                // a cue, conflicts with the host as it stands, 409.
                const bool value = route_.kind == RemoteRouteKind::SetProperty || route_.kind == RemoteRouteKind::SetLayer;
                Answer(IsRefusal(result.state) ? (value ? 400 : 409) : 500,
                       ErrorJson(IsRefusal(result.state) ? result.reason : "the command's result was lost"));
            }
        }
    }

private:
    enum class Wait { None, State, Result };
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    // A parser reads one message, so Read makes a new one for each request.
    std::optional<http::request_parser<http::string_body>> parser_;
    RemoteServer::Impl& server_;
    net::steady_timer timer_;
    RemoteRoute route_;
    Wait wait_ = Wait::None;
    // Means something only while `wait_` is Result.
    CommandTicket ticket_ = 0;
    bool keepAlive_ = true;
    // HTTP/1.1, used for an answer to bytes that never became a request.
    unsigned version_ = 11;
    // A member because async_write goes on reading it after Answer returns.
    http::response<http::string_body> response_;
    std::string address_;
    bool counted_ = true;
    bool readingHeader_ = false;
    bool authenticated_ = false;
    Clock::time_point readSince_{};

    // Counts this connection off once, whether Drop or the destructor comes first.
    void Uncount() {
        if (!counted_) return;
        counted_ = false;
        --server_.open;
        --server_.openNow;
    }

    // Sorts the routes: true goes through Post and waits for a result, false is answered from a
    // state.
    bool IsSet() const { return RemoteRouteChanges(route_.kind); }

    // Starts the next request. `buffer_` is kept from one to the next, because it may already hold
    // the start of a request sent ahead.
    void Read() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(RemoteServer::kHeaderLimit));
        parser_->body_limit(RemoteServer::kBodyLimit);
        // The whole header in a few seconds, however slowly its bytes trickle: a
        // client sending a byte now and then holds no connection for long.
        readingHeader_ = true;
        readSince_ = Clock::now();
        stream_.expires_after(std::chrono::seconds(RemoteServer::kHeaderSeconds));
        http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            // From here on the session is no longer one that may be let go for a newcomer.
            self->readingHeader_ = false;
            // A request without a body is complete after its header, and goes on without a second
            // read.
            if (ec || self->parser_->is_done()) return self->OnRead(ec);
            // The header's deadline would otherwise run on into the body, which gets its own.
            self->stream_.expires_after(std::chrono::seconds(RemoteServer::kIdleSeconds));
            http::async_read(self->stream_, self->buffer_, *self->parser_,
                             [self](beast::error_code ec, std::size_t) { self->OnRead(ec); });
        });
    }

    void OnRead(beast::error_code ec) {
        if (!counted_) return;  // let go for a newcomer
        if (ec) {
            // After a failed read it is unknown where the next request would begin, so an answer
            // given here is the connection's last.
            keepAlive_ = false;
            if (ec == http::error::header_limit)
                return Answer(431, ErrorJson("the request line and headers are longer than 16 KiB"));
            if (ec == http::error::body_limit) return Answer(413, ErrorJson("the body is longer than 64 KiB"));
            // A half-sent request, or bytes that are not HTTP: said, then closed.
            if (ec.category() == http::make_error_code(http::error::bad_method).category() &&
                ec != http::error::end_of_stream && ec != http::error::partial_message)
                return Answer(400, ErrorJson("not an HTTP/1.1 request: " + ec.message()));
            return Close();
        }
        const auto& request = parser_->get();
        keepAlive_ = request.keep_alive();
        version_ = request.version();
        route_ = RouteRequest(RequestOf(request), server_.access);
        // Any outcome but a 401 counts, and it holds for the rest of the connection. It only ranks
        // whom DropOneStillSending picks; RouteRequest still decides each request anew.
        if (route_.kind != RemoteRouteKind::Refused || route_.status != 401) authenticated_ = true;
        switch (route_.kind) {
            case RemoteRouteKind::Refused: return Answer(route_.status, ErrorJson(route_.error));
            case RemoteRouteKind::Page:
                return Answer(200, std::string(reinterpret_cast<const char*>(ControlPageBytes), ControlPageSize),
                              "text/html; charset=utf-8");
            // The table does not change while Tavrin runs: answered without waiting for a frame.
            case RemoteRouteKind::Commands: return Answer(200, CommandListingJson());
            case RemoteRouteKind::WebSocket: {
                // Checked before the handshake, so the client gets a plain HTTP answer it can
                // read.
                if (server_.socketsNow >= RemoteServer::kMostSockets ||
                    server_.SocketsFrom(address_) >= RemoteServer::kMostSocketsFromOneAddress) {
                    keepAlive_ = false;
                    return Answer(503, ErrorJson("as many WebSockets are open as Tavrin keeps: try later"));
                }
                // The HTTP deadline must not follow the socket; the WebSocket's own timeouts, set
                // in Start, take over.
                stream_.expires_never();
                // What the reader took past the request is the client's first WebSocket bytes.
                std::string ahead = beast::buffers_to_string(buffer_.data());
                // This session starts no further operation after the socket is gone, so it ends
                // when the handler returns.
                auto socket = std::make_shared<SocketSession>(stream_.release_socket(), std::move(ahead), address_, server_);
                socket->Start(parser_->release());
                return;
            }
            default: break;
        }
        // A change can be checked against the state at hand and posted now. A read waits for the
        // next frame even so, which keeps it from answering with a state older than the last one
        // taken.
        if (IsSet() && server_.state) return Post(*server_.state);
        StartWait(Wait::State);
    }

    void StartWait(Wait wait) {
        // A request that goes from waiting for a state to waiting for a result is already in the
        // list and has its timer running. Both waits together share the one kFrameWaitMs.
        const bool registered = wait_ != Wait::None;
        wait_ = wait;
        if (registered) return;
        server_.waiting.push_back(shared_from_this());
        // No read or write is pending during a wait, so the timer alone limits it; Answer sets the
        // stream's deadline again.
        stream_.expires_never();
        timer_.expires_after(std::chrono::milliseconds(RemoteServer::kFrameWaitMs));
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            // Cancelling cannot call back a handler already queued, which then arrives without an
            // error, so `wait_` is asked as well. A 503 from here does not withdraw a command
            // already posted.
            if (ec || self->wait_ == Wait::None) return;
            self->Answer(503, ErrorJson("no frame has run for 2 s: Tavrin is busy, or a dialog is open in its window"));
        });
    }

    // Turns the route into a command, posts it and waits for the result. It is called from OnRead
    // when a state is at hand, or from OnState when the request had to wait for the first one. A
    // request that fails a check is answered here, with nothing posted.
    void Post(const RemoteState& state) {
        HostCommand command;
        switch (route_.kind) {
            case RemoteRouteKind::SetProperty: {
                SetRequest set = MakeSet(state, route_.instance, route_.property, route_.text);
                if (set.status != 200) return Answer(set.status, ErrorJson(set.error));
                command = set.command;
                break;
            }
            case RemoteRouteKind::SetLayer: {
                const RemoteShape& shape = *state.shape;
                // The cast turns the default of -1 into a huge number, so a missing instance fails
                // the same test as one past the end.
                if (static_cast<std::size_t>(route_.instance) >= shape.instances.size())
                    return Answer(404, ErrorJson("no instance is numbered " + std::to_string(route_.instance)));
                command = Cmd::SetLayer{BySerial(shape.instances[static_cast<std::size_t>(route_.instance)].serial), route_.text};
                break;
            }
            case RemoteRouteKind::Play: command = Cmd::Play{}; break;
            case RemoteRouteKind::Pause: command = Cmd::Pause{}; break;
            case RemoteRouteKind::Seek: command = Cmd::Seek{route_.time}; break;
            case RemoteRouteKind::CueGo: command = Cmd::CueGo{}; break;
            case RemoteRouteKind::CueBack: command = Cmd::CueBack{}; break;
            case RemoteRouteKind::FireCue:
                command = Cmd::FireCue{route_.text};
                break;
            case RemoteRouteKind::Command: {
                std::string why;
                // A command the table can read arguments for was sent wrong ones, 400; a name it
                // does not know, or one without a reader, is 404.
                if (!CommandFromJson(route_.text, route_.body, &command, &why))
                    return Answer(FindCommand(route_.text) && FindCommand(route_.text)->read ? 400 : 404, ErrorJson(why));
                break;
            }
            default: return Answer(500, ErrorJson("not a change"));
        }
        // The ticket is stored before the wait becomes Result, since OnState then looks it up.
        ticket_ = server_.commands.Post(command, CommandSender::Remote);
        StartWait(Wait::Result);
    }

    // A command posted by name answers with its own result: 200 with its data,
    // 400 for a wrong argument, 403 for a path it may not name, 409 refused.
    void AnswerResult(const CommandResult& result) {
        using State = CommandResult::State;
        switch (result.state) {
            case State::Done: {
                std::string body = "{\"done\":true";
                if (!result.reason.empty()) {
                    body += ",\"said\":";
                    AppendJsonString(result.reason, &body);
                }
                // The data goes in as it is and must already be JSON, while the reason is plain
                // text and is quoted above.
                if (!result.data.empty()) body += ",\"data\":" + result.data;
                return Answer(200, body + "}");
            }
            case State::Invalid: return Answer(400, ErrorJson(result.reason));
            case State::Forbidden: return Answer(403, ErrorJson(result.reason));
            case State::Refused: return Answer(409, ErrorJson(result.reason));
            default: return Answer(500, ErrorJson("the command's result was lost"));
        }
    }

    // Answers reads, and also changes once a state at least as new as their frame is there. A
    // property is looked up again here, so one that went away since it was set gives a 404.
    void AnswerFromState(const RemoteState& state) {
        const RemoteShape& shape = *state.shape;
        switch (route_.kind) {
            case RemoteRouteKind::State: return Answer(200, StateJson(state));
            case RemoteRouteKind::GetProperty:
            case RemoteRouteKind::SetProperty: {
                if (static_cast<std::size_t>(route_.instance) >= shape.instances.size())
                    return Answer(404, ErrorJson("no instance is numbered " + std::to_string(route_.instance)));
                const int found = shape.FindProperty(route_.instance, route_.property);
                if (found < 0)
                    return Answer(404, ErrorJson("instance " + std::to_string(route_.instance) +
                                                 " has no property with the id \"" + route_.property.substr(0, 64) + "\""));
                return Answer(200, PropertyJson(state, route_.instance, found));
            }
            case RemoteRouteKind::SetLayer: {
                std::string body = "{\"instance\":" + std::to_string(route_.instance) + ",\"layer\":";
                const auto index = static_cast<std::size_t>(route_.instance);
                // -1 stands for no layer. It, or a number past the instance's list, is answered as
                // null: {"instance":2,"layer":null}.
                const int layer = index < state.layers.size() ? state.layers[index] : -1;
                if (index < shape.instances.size() && layer >= 0 &&
                    static_cast<std::size_t>(layer) < shape.instances[index].layers.size())
                    AppendJsonString(shape.instances[index].layers[static_cast<std::size_t>(layer)], &body);
                else
                    body += "null";
                return Answer(200, body + "}");
            }
            // Play, Pause, Seek and the cue routes have no value to show.
            default: return Answer(200, "{\"done\":true}");
        }
    }

    // Every answer leaves through here, once for each request. It ends a wait first, so OnState
    // drops the session from the list and the timer does not answer again.
    void Answer(int status, std::string body, const char* type = "application/json") {
        if (wait_ != Wait::None) {
            wait_ = Wait::None;
            timer_.cancel();
        }
        ++server_.requests;
        if (status >= 400) ++server_.refused;
        // Emptied so that no header of the previous answer, such as Allow, is carried over.
        response_ = {};
        response_.version(version_);
        response_.result(static_cast<http::status>(status));
        response_.set(http::field::server, "Tavrin");
        response_.set(http::field::content_type, type);
        response_.set(http::field::cache_control, "no-store");
        response_.set("X-Content-Type-Options", "nosniff");
        response_.set("X-Frame-Options", "DENY");
        if (status == 401) response_.set(http::field::www_authenticate, "Bearer");
        if (status == 405 && !route_.allow.empty()) response_.set(http::field::allow, route_.allow);
        response_.body() = std::move(body);
        response_.keep_alive(keepAlive_);
        // Works out Content-Length from the body, so it comes after the body is set.
        response_.prepare_payload();
        // Bounds how long a client that does not read its answer can hold the connection.
        stream_.expires_after(std::chrono::seconds(RemoteServer::kIdleSeconds));
        http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec || !self->keepAlive_) return self->Close();
            self->Read();
        });
    }

    void Close() {
        beast::error_code ignored;
        // Ends the sending side first, so the client sees the end of the stream after the answer.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }
};
}  // namespace

// Keeps one accept pending and starts the next from its handler. A failed accept does not stop the
// chain; a cancelled one does. The bare `this` holds because Stop ends the handlers before Impl.
void RemoteServer::Impl::Accept() {
    acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted) return;
        if (!ec) {
            beast::error_code ignored;
            // Small answers and pushes leave at once instead of being held back to be joined with
            // later ones. The setting stays with the socket when it becomes a WebSocket.
            socket.set_option(tcp::no_delay(true), ignored);
            std::string address = AddressOf(socket);
            if (!MakeRoom(address)) {
                RefuseBusy(std::move(socket));
            } else {
                auto session = std::make_shared<HttpSession>(std::move(socket), std::move(address), *this);
                httpSessions.push_back(session);
                session->Start();
            }
        }
        Accept();
    });
}

// Clears ended sessions from the list, counts those of this address, and frees a place if a limit
// is reached. False means no connection could be let go and the newcomer is refused.
bool RemoteServer::Impl::MakeRoom(const std::string& address) {
    int fromAddress = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < httpSessions.size(); ++i) {
        const std::shared_ptr<HttpSession> session = httpSessions[i].lock();
        if (!session || !session->Counted()) continue;
        if (session->Address() == address) ++fromAddress;
        if (kept != i) httpSessions[kept] = std::move(httpSessions[i]);
        ++kept;
    }
    httpSessions.resize(kept);
    // Tested before the total, so an address at its limit displaces one of its own connections and
    // not another's. That also takes one off `open`, which leaves the total no higher once the
    // newcomer is in. WebSockets count in `open` but not here.
    if (fromAddress >= kMostRequestsFromOneAddress) return DropOneStillSending(&address);
    if (open >= kMostConnections) return DropOneStillSending(nullptr);
    return true;
}

// Counts finished handshakes only; a closed socket no longer counts, even while its session is
// still ending.
int RemoteServer::Impl::SocketsFrom(const std::string& address) const {
    int n = 0;
    for (const auto& weak : sockets)
        if (const auto socket = weak.lock(); socket && !socket->Closed() && socket->Address() == address) ++n;
    return n;
}

// The connection a newcomer may take the place of: one still sending its
// request, unauthenticated before authenticated, the longest at it first.
bool RemoteServer::Impl::DropOneStillSending(const std::string* address) {
    std::shared_ptr<HttpSession> weakest;
    for (const auto& weak : httpSessions) {
        const std::shared_ptr<HttpSession> session = weak.lock();
        // A null address means any. A session that waits for a frame, reads a body or sends an
        // answer is passed over.
        if (!session || !session->StillSending() || (address && session->Address() != *address)) continue;
        // Given one authenticated session reading since second 1 and two unauthenticated ones
        // since seconds 5 and 3, the one since 3 goes: being unauthenticated outweighs the longer
        // time, and then the earlier start decides.
        if (!weakest || (!session->Authenticated() && weakest->Authenticated()) ||
            (session->Authenticated() == weakest->Authenticated() && session->ReadSince() < weakest->ReadSince()))
            weakest = session;
    }
    if (!weakest) return false;
    weakest->Drop();
    return true;
}

// Answers without making a session, so the refused connection takes no place in `open`.
void RemoteServer::Impl::RefuseBusy(tcp::socket socket) {
    // A fresh socket takes this much at once; it is never waited on.
    static const std::string kBusy = [] {
        const std::string body = "{\"error\":\"as many connections are open as Tavrin takes: try later\"}\n";
        return "HTTP/1.1 503 Service Unavailable\r\nServer: Tavrin\r\nContent-Type: application/json\r\nConnection: close\r\n"
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }();
    beast::error_code ignored;
    // The write must not hold up the server thread. If the socket does not take the text, it is
    // closed without it.
    socket.non_blocking(true, ignored);
    socket.write_some(net::buffer(kBusy), ignored);
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    ++requests;
    ++refused;
}

// The frame never signals: a wake-up from it would cost it a call into the
// system every frame (tens of microseconds under Wine). The server looks
// instead, a few hundred times a second, which costs it a lock each time.
void RemoteServer::Impl::WaitForState() {
    // Set again only after OnState has returned, so two polls cannot overlap and kStatePollMs is
    // the pause between them.
    poll->expires_after(std::chrono::milliseconds(kStatePollMs));
    poll->async_wait([this](beast::error_code ec) {
        if (ec) return;
        OnState();
        WaitForState();
    });
}

// Hands one new frame to all who wait. A poll that finds the same frame again does nothing more,
// so each frame is handled once; frames that came and went between two polls are skipped.
void RemoteServer::Impl::OnState() {
    state = states.TakeNewest();
    if (!state || !state->shape || state->frame == lastFrame) return;
    lastFrame = state->frame;
    // Answering may end a wait and so change the list: go through a copy.
    std::vector<std::shared_ptr<HttpSession>> now = waiting;
    for (const auto& session : now) session->OnState(*state);
    // Moves the sessions still waiting to the front, in their order, and cuts off the rest, which
    // gives up the list's hold on them.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < waiting.size(); ++i)
        if (waiting[i]->Waiting()) {
            if (kept != i) waiting[kept] = std::move(waiting[i]);
            ++kept;
        }
    waiting.resize(kept);
    kept = 0;
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        // The pointer keeps the session alive through its OnState, even if a failed send closes it
        // there. It then leaves the list at the next frame.
        const std::shared_ptr<SocketSession> socket = sockets[i].lock();
        if (!socket || socket->Closed()) continue;
        socket->OnState(*state);
        if (kept != i) sockets[kept] = std::move(sockets[i]);
        ++kept;
    }
    sockets.resize(kept);
}

// Opens nothing until Start. The queue and the exchange are kept by reference and must outlive the
// server.
RemoteServer::RemoteServer(CommandQueue& commands, RemoteStateExchange& states) : commands_(commands), states_(states) {}

RemoteServer::~RemoteServer() { Stop(); }

// Ends a running server first, so a failed Start leaves none running. `error` must point to a
// string and is written only on failure. The new Impl becomes `impl_` at the very end, so each
// early return simply discards it.
bool RemoteServer::Start(const std::string& address, int port, const std::string& token, std::string* error) {
    Stop();
    auto impl = std::make_unique<Impl>(commands_, states_);
    beast::error_code ec;
    // Takes a numeric address only; no name is looked up.
    const net::ip::address ip = net::ip::make_address(address, ec);
    if (ec) {
        *error = "\"" + address + "\" is not an IP address (127.0.0.1, 0.0.0.0, ::1)";
        return false;
    }
    if (port < 0 || port > 65535) {
        *error = "a TCP port is a number from 1 to 65535";
        return false;
    }
    // Decides whether the Host rule for loopback applies, from the parsed address and so for any
    // of its spellings.
    impl->access.loopback = ip.is_loopback();
    impl->access.token = token;
    impl->io.emplace(1);
    impl->acceptor.emplace(*impl->io);
    const tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
    impl->acceptor->open(endpoint.protocol(), ec);
    // No SO_REUSEADDR: on Windows it would let this socket take a port another program listens on.
    if (!ec) impl->acceptor->bind(endpoint, ec);
    if (ec) {
        *error = ec == net::error::address_in_use
                     ? "TCP port " + std::to_string(port) + " on " + address + " is taken: another program listens on it"
                     : "cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message();
        return false;
    }
    impl->acceptor->listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        *error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message();
        return false;
    }
    // Port 0 lets the system choose one, so the real number is read back. The Host check needs it,
    // so it is stored before the thread can serve a request.
    impl->port = impl->acceptor->local_endpoint().port();
    impl->access.port = impl->port;
    impl->poll.emplace(*impl->io);
    // Queued before the thread starts, because run returns at once when there is nothing to wait
    // for.
    impl->Accept();
    impl->WaitForState();
    // Moving the unique_ptr into `impl_` does not move the object, so the thread's pointer stays
    // good.
    Impl* running = impl.get();
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    impl->thread = std::thread([running, started] {
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &running->threadHandle, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        SetEvent(started);
        running->io->run();
    });
    // Without this wait, Figures could read the handle while the new thread is still writing it.
    WaitForSingleObject(started, INFINITE);  // only the handle's duplication: no network
    CloseHandle(started);
    impl_ = std::move(impl);
    return true;
}

// Does nothing when no server runs. After the join no handler can run, so the rest is taken apart
// on the calling thread. Nothing guards `impl_`, so a caller must not run Start, Stop, Port or
// Figures at the same time as each other.
void RemoteServer::Stop() {
    if (!impl_) return;
    // Makes run return without waiting for open connections; handlers not yet run stay inside `io`
    // with the sessions they hold.
    impl_->io->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->waiting.clear();
    impl_->httpSessions.clear();
    impl_->sockets.clear();
    // The timer and the acceptor use `io`, so they go before it. Impl goes after it, because the
    // ending sessions still count down in it.
    impl_->poll.reset();
    impl_->acceptor.reset();
    impl_->io.reset();  // the sessions its handlers held end here
    if (impl_->threadHandle) CloseHandle(impl_->threadHandle);
    impl_.reset();
}

// The port in use, also when Start was given 0; 0 means no server runs.
int RemoteServer::Port() const { return impl_ ? impl_->port : 0; }

// Each counter is read on its own while the server runs, so the figures need not all belong to the
// same instant. They start again from zero with each Start.
RemoteServerFigures RemoteServer::Figures() const {
    RemoteServerFigures f;
    if (!impl_) return f;
    f.requests = impl_->requests;
    f.refused = impl_->refused;
    f.pushes = impl_->pushes;
    f.dropped = impl_->dropped;
    f.connections = impl_->openNow;
    f.sockets = impl_->socketsNow;
    f.cpuSeconds = ThreadCpuSeconds(impl_->threadHandle);
    return f;
}
