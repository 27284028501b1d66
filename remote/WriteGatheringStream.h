// A socket for a WebSocket stream that gathers what is written into one
// buffer and sends it with as few writes as the socket takes. The stream's
// own writes (the handshake's answer, pongs, the close) come through
// async_write_some, each whole; the server's messages are framed here
// (WriteTextFrame) with no asynchronous operation each, so a thousand pushes
// of a frame cost a few sends and no thousand completions. Each lands whole in
// the buffer, so the two never interleave inside a frame. Whatever would leave
// more than `limit` bytes unsent fails (no_buffer_space): a client that stops
// reading is dropped instead of waited for.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

class WriteGatheringStream {
public:
    using socket_type = boost::asio::ip::tcp::socket;
    using executor_type = socket_type::executor_type;
    using next_layer_type = socket_type;

    // `alreadyRead`: bytes the HTTP reader took past the upgrade request (a
    // client may send its first message without waiting for the answer);
    // they are read first.
    WriteGatheringStream(socket_type socket, std::size_t limit, std::string alreadyRead = std::string())
        : socket_(std::move(socket)), limit_(limit), read_(std::move(alreadyRead)) {}

    executor_type get_executor() noexcept { return socket_.get_executor(); }
    socket_type& next_layer() noexcept { return socket_; }
    // What owns this stream: kept alive while a send is under way.
    void KeepAlive(std::weak_ptr<void> owner) { owner_ = std::move(owner); }

    // One unfragmented text frame, unmasked as a server's are; false when it
    // does not fit under the limit (the stream has failed then).
    bool WriteTextFrame(const std::string& text) {
        if (failed_) return false;
        const std::size_t n = text.size();
        if (unsent_.size() + sending_.size() + n + 10 > limit_) {
            failed_ = boost::asio::error::no_buffer_space;
            return false;
        }
        unsent_ += '\x81';  // FIN, text
        if (n < 126) {
            unsent_ += static_cast<char>(n);
        } else if (n < 65536) {
            unsent_ += static_cast<char>(126);
            unsent_ += static_cast<char>(n >> 8);
            unsent_ += static_cast<char>(n & 0xFF);
        } else {
            unsent_ += static_cast<char>(127);
            for (int shift = 56; shift >= 0; shift -= 8) unsent_ += static_cast<char>((static_cast<std::uint64_t>(n) >> shift) & 0xFF);
        }
        unsent_ += text;
        Send();
        return true;
    }
    // Failed for want of a reader, not for a broken socket.
    bool FellBehind() const { return failed_ == boost::asio::error::no_buffer_space; }

    template <class MutableBuffers, class Token>
    auto async_read_some(const MutableBuffers& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::beast::error_code, std::size_t)>(
            [this](auto handler, const MutableBuffers& into) {
                if (read_.empty()) return socket_.async_read_some(into, std::move(handler));
                const std::size_t n = boost::asio::buffer_copy(into, boost::asio::buffer(read_));
                read_.erase(0, n);
                auto executor = boost::asio::get_associated_executor(handler, socket_.get_executor());
                boost::asio::post(executor, boost::beast::bind_front_handler(std::move(handler), boost::beast::error_code(), n));
            },
            token, buffers);
    }

    template <class ConstBuffers, class Token>
    auto async_write_some(const ConstBuffers& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(boost::beast::error_code, std::size_t)>(
            [this](auto handler, const ConstBuffers& data) {
                boost::beast::error_code ec;
                std::size_t taken = boost::asio::buffer_size(data);
                if (failed_) {
                    ec = failed_;
                    taken = 0;
                } else if (unsent_.size() + sending_.size() + taken > limit_) {
                    ec = failed_ = boost::asio::error::no_buffer_space;
                    taken = 0;
                } else {
                    for (auto it = boost::asio::buffer_sequence_begin(data); it != boost::asio::buffer_sequence_end(data); ++it) {
                        const boost::asio::const_buffer piece(*it);
                        unsent_.append(static_cast<const char*>(piece.data()), piece.size());
                    }
                    Send();
                }
                auto executor = boost::asio::get_associated_executor(handler, socket_.get_executor());
                boost::asio::post(executor, boost::beast::bind_front_handler(std::move(handler), ec, taken));
            },
            token, buffers);
    }

private:
    socket_type socket_;
    std::size_t limit_;
    std::string read_;
    std::string unsent_, sending_;
    bool busy_ = false;
    boost::beast::error_code failed_;
    std::weak_ptr<void> owner_;

    void Send() {
        if (busy_ || unsent_.empty()) return;
        busy_ = true;
        sending_.swap(unsent_);
        boost::asio::async_write(socket_, boost::asio::buffer(sending_),
                                 [this, owner = owner_.lock()](boost::beast::error_code ec, std::size_t) {
                                     busy_ = false;
                                     sending_.clear();
                                     if (ec) failed_ = ec;
                                     else Send();
                                 });
    }
};

// A WebSocket's closing handshake ends with the socket's own teardown.
inline void teardown(boost::beast::role_type role, WriteGatheringStream& stream, boost::beast::error_code& ec) {
    boost::beast::websocket::teardown(role, stream.next_layer(), ec);
}

template <class TeardownHandler>
void async_teardown(boost::beast::role_type role, WriteGatheringStream& stream, TeardownHandler&& handler) {
    boost::beast::websocket::async_teardown(role, stream.next_layer(), std::forward<TeardownHandler>(handler));
}
