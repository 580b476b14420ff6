#include "http_server.h"

#include "body_budget.h"
#include "console.h"
#include "cpu_cores.h"
#include "text.h"
#include "work_pool.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/parser.hpp>

#include <malloc.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <list>
#include <optional>
#include <thread>
#include <vector>

namespace pib {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using error_code = boost::system::error_code;

// Deadlines are checked this often, so one may run over by as much.
constexpr auto sweep_interval = std::chrono::milliseconds(250);
// Pieces in which a file is read and sent.
constexpr std::size_t file_piece = 64 * 1024;
constexpr std::size_t read_piece = 16 * 1024;
// Pieces in which a body that no route takes is read and dropped.
constexpr std::size_t discard_piece = 4 * 1024;
// Room a chunked body, whose length is not declared, is given ahead of
// what has come.
constexpr std::size_t chunk_step = 64 * 1024;
// The memory that closed connections freed is handed back to the system
// once this many have closed, or fewer (but some) when no more are closing.
constexpr std::size_t trim_after_closes = 256;
constexpr std::size_t trim_when_quiet = 16;
// Under glibc's threshold for mapping a block of its own, over its
// threshold for trimming an arena when a block is freed.
constexpr std::size_t trim_nudge = 96 * 1024;

using Parser = bhttp::request_parser<bhttp::buffer_body>;

class Session;

// One connection thread: its event loop, the sessions it holds (for their
// deadlines) and the Date header of the current second.
struct Loop {
  std::list<Session *> sessions; // outlives `io`, whose handlers own sessions
  // Exactly one thread runs this context, hence the concurrency hint of 1.
  asio::io_context io{1};
  asio::steady_timer sweep{io};
  std::time_t date_second = 0;
  std::string date;

  // Formats the date at most once per second and reuses the text for further replies. Called from
  // respond(), which runs on the loop's thread, so the cached text needs no lock.
  const std::string &date_now() {
    const std::time_t now = std::time(nullptr);
    if (now != date_second) {
      date_second = now;
      std::tm utc{};
      ::gmtime_r(&now, &utc);
      char text[64];
      std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
      date = text;
    }
    return date;
  }
};

struct Shared {
  Router router;
  ConnectionLimits limits;
  RequestLog log;
  std::unique_ptr<BodyBudget> budget;
  asio::thread_pool *blocking = nullptr;
  std::atomic<bool> stopping = false;
  std::atomic<std::size_t> closed_since_trim = 0;
  std::vector<Loop *> loops;
};

// Hands the free memory of this thread's malloc arena back to the system.
// malloc_trim releases the free blocks inside every arena, but the free
// space at the top of a thread's arena only goes when a large enough block
// next to it is freed: hence the block allocated and freed here. (Not
// under AddressSanitizer, whose allocator stands in for glibc's.)
void trim_thread_memory() {
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
  ::malloc_trim(0);
  void *volatile nudge = std::malloc(trim_nudge);
  std::free(nudge);
#endif
}

// True for malformed HTTP, found by comparing the error's category with that of a known Beast
// error. The two excluded codes mean that the client closed, before a message or in the middle of
// one, and get no reply.
bool is_parse_error(const error_code &ec) {
  return ec.category() == bhttp::make_error_code(bhttp::error::need_more).category() &&
         ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
}

// Runs `work`, which fills `response`; a 500 when it throws, a 503 when a
// service it needs cannot serve now.
template <class Work> void guarded(Response &response, Work &&work) {
  try {
    work();
  } catch (const ServiceUnavailable &) {
    // Said once by the service when it goes, not for every request.
    response = Response{};
    response.status = 503;
    response.set_header("Retry-After", std::to_string(busy_retry_seconds));
  } catch (const std::exception &error) {
    report_error(std::string("a request failed: ") + error.what());
    response = Response{};
    response.status = 500;
  }
}

void run_handler(const Route &route, const Request &request, Response &response) {
  guarded(response, [&] { route.handler(request, response); });
}

class Session : public std::enable_shared_from_this<Session> {
public:
  // The read buffer holds at most a whole header and a piece beyond it.
  Session(tcp::socket socket, Loop &loop, Shared &shared)
      : socket_(std::move(socket)), loop_(loop), shared_(shared),
        buffer_(shared.limits.header_limit + read_piece) {}

  ~Session() {
    if (registered_)
      loop_.sessions.erase(entry_);
    ++shared_.closed_since_trim;
  }

  // On the loop's thread.
  void start() {
    // Done here and not in the constructor, which runs on the accepting loop's thread, while this
    // list belongs to the session's own loop.
    entry_ = loop_.sessions.insert(loop_.sessions.end(), this);
    registered_ = true;
    set_socket_options(socket_.native_handle());
    error_code ec;
    tcp::endpoint peer = socket_.remote_endpoint(ec);
    // Fails when the client has already gone.
    if (ec)
      return close();
    remote_ = peer.address().to_string();
    wait_for_request();
  }

  // Cuts off whatever the connection is waiting for once its deadline
  // has passed. A request still coming in has its reading side shut, so
  // that the read (a composed one, which a cancel could miss between its
  // steps) ends and a 408 can still go out; anything else is closed.
  void expire_if_due(Clock::time_point now) {
    if (now < deadline_)
      return;
    // Stays set until the next deadline is made, so that on_header() and on_body() can tell a
    // timeout from an error of the client. The deadline moves to the maximum so that it fires only
    // once.
    expired_ = true;
    deadline_ = Clock::time_point::max();
    error_code ec;
    if (awaiting_request_) {
      socket_.shutdown(tcp::socket::shutdown_receive, ec);
      socket_.cancel(ec);
    } else {
      socket_.close(ec);
    }
  }

private:
  // `request`: the deadline is for a request's header or body.
  void set_deadline(std::chrono::milliseconds timeout, bool request = false) {
    expired_ = false;
    awaiting_request_ = request;
    deadline_ = Clock::now() + timeout;
  }
  // For times when the socket is waiting for nothing, such as while a blocking handler runs.
  void clear_deadline() {
    expired_ = false;
    deadline_ = Clock::time_point::max();
  }

  void wait_for_request() {
    if (shared_.stopping)
      return close();
    if (buffer_.size() > 0)
      return read_header(); // pipelined
    // Waits for the next request's first byte without a buffer: an idle
    // connection holds no memory for reading.
    buffer_.shrink_to_fit();
    set_deadline(shared_.limits.idle_timeout);
    socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](error_code ec) {
      if (ec)
        return self->close();
      self->read_header();
    });
  }

  void read_header() {
    request_ = Request{};
    route_ = nullptr;
    body_unread_ = false;
    // A Beast parser takes a single message, so each request gets a new one. `buffer_` is kept,
    // since it may hold that request's first bytes.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(shared_.limits.header_limit));
    // Checked against the route's below. (Not boost::none, which this
    // Beast compares as smaller than any length.)
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    set_deadline(shared_.limits.header_timeout, true);
    bhttp::async_read_header(socket_, buffer_, *parser_,
                             [self = shared_from_this()](error_code ec, std::size_t) {
                               self->on_header(ec);
                             });
  }

  // The origin form ("/path?q") of a request target, also of an absolute-form
  // one ("http://host/path?q"); empty for a target that is neither.
  static std::string origin_form(std::string_view target) {
    if (target.starts_with('/'))
      return std::string(target);
    for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
      if (target.size() > scheme.size() && beast::iequals(target.substr(0, scheme.size()), scheme)) {
        const std::string_view rest = target.substr(scheme.size());
        const std::size_t end = rest.find_first_of("/?");
        if (end == 0)
          return {}; // no authority
        if (end == std::string_view::npos)
          return "/";
        return rest[end] == '?' ? "/" + std::string(rest.substr(end)) : std::string(rest.substr(end));
      }
    }
    return {};
  }

  void on_header(const error_code &ec) {
    if (ec) {
      if (expired_)
        return refuse(408);
      if (ec == bhttp::error::header_limit)
        return refuse(431);
      if (is_parse_error(ec))
        return refuse(400);
      return close();
    }
    const auto &header = parser_->get();
    // HTTP/1.1 names its host once; an HTTP/1.0 request may leave it out.
    const auto hosts = header.count(bhttp::field::host);
    if (hosts > 1 || (hosts == 0 && header.version() >= 11))
      return refuse(400);
    request_.method = std::string(header.method_string());
    request_.target = std::string(header.target());
    const std::string origin = origin_form(request_.target);
    if (origin.empty())
      return refuse(400);
    const std::string_view target = origin;
    const std::size_t question = target.find('?');
    request_.path = percent_decode(target.substr(0, question), false);
    if (question != std::string_view::npos)
      request_.params = parse_query(target.substr(question + 1));
    request_.headers.reserve(8);
    for (const auto &field : header)
      request_.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    request_.remote_addr = client_address();

    if (const std::string *coding = find_header(request_.headers, "Transfer-Encoding")) {
      if (!parser_->chunked())
        return refuse(400); // the body's length cannot be known
      if (!beast::iequals(*coding, "chunked"))
        return refuse(501);
    }
    const std::string_view method = request_.method;
    if (method != "GET" && method != "HEAD" && method != "POST")
      return refuse(501);

    route_ = shared_.router.find(method, request_.path);
    const bool takes_body = route_ && route_->max_body > 0;
    const std::size_t limit = takes_body ? route_->max_body : shared_.limits.discard_limit;
    const auto length = parser_->content_length();
    if (!parser_->chunked() && length.value_or(0) == 0)
      return handle();
    if (length && *length > limit)
      return body_too_large(); // refused before it is sent
    if (takes_body) {
      // Room for the body before any of it is read (or a 100 Continue
      // asks for it): one that could never fit is too large, one that does
      // not fit now is refused until others are done.
      const std::uint64_t room = length ? *length : std::min<std::uint64_t>(limit, chunk_step);
      if (room > shared_.budget->largest())
        return body_too_large();
      hold_ = BodyBudget::Hold(*shared_.budget, request_.remote_addr);
      if (!hold_.resize(static_cast<std::size_t>(room)))
        return refuse_busy();
      if (!route_->spool.empty()) {
        std::error_code file_error;
        request_.body_file = BodyFile::create(route_->spool, file_error);
        if (!request_.body_file) {
          report_error("cannot spool a request body under " + route_->spool.string() + ": " +
                       file_error.message());
          return refuse(500);
        }
      }
    }
    parser_->body_limit(limit);
    if (header.version() >= 11 &&
        beast::iequals(header[bhttp::field::expect], "100-continue")) {
      static constexpr std::string_view go_on = "HTTP/1.1 100 Continue\r\n\r\n";
      set_deadline(shared_.limits.write_timeout);
      return asio::async_write(socket_, asio::buffer(go_on.data(), go_on.size()),
                               [self = shared_from_this()](error_code error, std::size_t) {
                                 if (error)
                                   return self->close();
                                 self->read_body();
                               });
    }
    read_body();
  }

  void read_body() {
    set_deadline(shared_.limits.body_timeout, true);
    buffer_.reserve(read_piece); // read from the socket in pieces of this size
    received_ = 0;
    const bool takes_body = route_ && route_->max_body > 0;
    if (takes_body && !request_.body_file)
      request_.body.resize(hold_.bytes()); // read into at once
    else
      piece_.resize(takes_body ? read_piece : discard_piece);
    read_body_piece();
  }

  // The body comes a piece at a time: straight into the request's body in
  // memory, or through piece_ into its spool file, or nowhere (a body the
  // route does not take).
  void read_body_piece() {
    auto &piece = parser_->get().body();
    const bool in_memory = route_ && route_->max_body > 0 && !request_.body_file;
    if (in_memory) {
      if (received_ == request_.body.size()) {
        if (!hold_more(received_ + 1)) // a chunked body grows
          return;
        request_.body.resize(hold_.bytes());
      }
      piece.data = request_.body.data() + received_;
      piece.size = request_.body.size() - received_;
    } else {
      piece.data = piece_.data();
      piece.size = piece_.size();
    }
    offered_ = piece.size;
    piece.more = true;
    bhttp::async_read_some(socket_, buffer_, *parser_,
                           [self = shared_from_this()](error_code ec, std::size_t) {
                             self->on_body_piece(ec);
                           });
  }

  void on_body_piece(error_code ec) {
    if (ec == bhttp::error::need_buffer) {
      if (offered_ == 0)
        return body_too_large(); // no room was left to give
      ec = {}; // the piece is full
    }
    const std::size_t got = offered_ - parser_->get().body().size;
    if (!ec && got > 0 && !take_body_piece(got))
      return;
    if (ec || parser_->is_done())
      return on_body(ec);
    read_body_piece();
  }

  // False once the request has been answered instead.
  bool take_body_piece(std::size_t got) {
    if (!route_ || route_->max_body == 0)
      return true; // read and dropped
    const std::uint64_t total = received_ + got; // at most max_body: the parser's limit
    if (request_.body_file) {
      if (!hold_more(total))
        return false;
      if (!request_.body_file->append(piece_.data(), got)) {
        report_error("cannot spool a request body under " + route_->spool.string());
        refuse(500);
        return false;
      }
    }
    received_ = total;
    return true;
  }

  // Room for `total` bytes of the body: a chunked one, whose length was
  // not declared, grows a step at a time. False once the request has been
  // answered instead.
  bool hold_more(std::uint64_t total) {
    if (total <= hold_.bytes())
      return true;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(
        std::max<std::uint64_t>(total, hold_.bytes() + chunk_step), route_->max_body));
    if (want <= hold_.bytes())
      return true; // at the route's limit: the parser refuses any more
    if (want > shared_.budget->largest()) {
      body_too_large();
      return false;
    }
    if (!hold_.resize(want)) {
      refuse_busy();
      return false;
    }
    return true;
  }

  // Frees what a body not taken holds.
  void drop_body() {
    std::string().swap(request_.body);
    request_.body_file.reset();
    hold_.release();
  }

  void on_body(const error_code &ec) {
    if (ec == bhttp::error::body_limit)
      return body_too_large();
    if (ec) {
      if (expired_)
        return refuse(408);
      if (is_parse_error(ec))
        return refuse(400);
      return close();
    }
    if (!request_.body_file && request_.body.size() > received_)
      request_.body.resize(static_cast<std::size_t>(received_));
    if (request_.body_file && !request_.body_file->finish()) {
      report_error("cannot read a spooled request body under " + route_->spool.string());
      return refuse(500);
    }
    handle();
  }

  // The rest of the body stays unread: the route's handler answers (a
  // route that takes no body answers as usual) and the connection closes.
  void body_too_large() {
    drop_body();
    body_unread_ = true;
    request_.body_too_large = route_ && route_->max_body > 0;
    handle();
  }

  // The peer's address, or the client's that a trusted proxy names.
  std::string client_address() const {
    const auto &trusted = shared_.limits.trusted_proxies;
    if (std::find(trusted.begin(), trusted.end(), remote_) == trusted.end())
      return remote_;
    const std::string *real = find_header(request_.headers, "X-Real-IP");
    error_code ec;
    const auto address = real ? asio::ip::make_address(*real, ec) : asio::ip::address();
    return real && !ec ? address.to_string() : remote_;
  }

  void handle() {
    response_ = Response{};
    if (!route_) {
      response_.status = 404;
      return respond();
    }
    if (route_->staged)
      return handle_staged();
    if (!route_->blocking) {
      run_handler(*route_, request_, response_);
      return respond();
    }
    clear_deadline();
    asio::post(*shared_.blocking, [self = shared_from_this()] {
      run_handler(*self->route_, self->request_, self->response_);
      asio::post(self->socket_.get_executor(), [self] { self->respond(); });
    });
  }

  // The cheap part here; the slow rest on the route's pool, or a 503 at
  // once while its queue is full.
  void handle_staged() {
    Deferred deferred;
    guarded(response_, [&] { deferred = route_->staged(request_, response_); });
    if (!deferred.run)
      return respond();
    clear_deadline();
    queue_stage(std::move(deferred), true);
  }

  // Queues a stage on its pool; `here`: from the connection thread, else
  // from the pool thread of the stage before.
  void queue_stage(Deferred stage, bool here) {
    WorkPool &pool = stage.pool ? *stage.pool : *route_->pool;
    const bool queued =
        pool.try_post([self = shared_from_this(), run = std::move(stage.run)] {
          Deferred next;
          guarded(self->response_, [&] { next = run(self->response_); });
          if (next.run)
            return self->queue_stage(std::move(next), false);
          asio::post(self->socket_.get_executor(), [self] { self->respond(); });
        });
    if (queued)
      return;
    response_.status = 503;
    response_.set_header("Retry-After", std::to_string(busy_retry_seconds));
    if (stage.busy)
      guarded(response_, [&] { stage.busy(response_); });
    if (here)
      respond();
    else
      asio::post(socket_.get_executor(), [self = shared_from_this()] { self->respond(); });
  }

  // A reply of its own for a request that could not be taken; the
  // connection closes after it.
  void refuse(int status, int retry_after = 0) {
    drop_body();
    body_unread_ = true;
    response_ = Response{};
    response_.status = status;
    if (retry_after > 0)
      response_.set_header("Retry-After", std::to_string(retry_after));
    respond(true);
  }

  // No room for the body now: 503, to be tried again shortly.
  void refuse_busy() { refuse(503, busy_retry_seconds); }

  // Decides whether the connection stays open, logs, builds the head and starts sending. Each
  // request passes through here once, whether it was handled or refused.
  void respond(bool refused = false) {
    ++served_;
    // `served_` already counts this reply: with max_requests at 100, the hundredth reply closes
    // the connection.
    bool keep_alive = !refused && !body_unread_ && parser_ && parser_->is_header_done() &&
                      parser_->keep_alive() && served_ < shared_.limits.max_requests &&
                      !shared_.stopping;
    // A handler can force a close but not a keep-alive. Its header is then removed, so that only
    // the one written below goes out; the value is compared first because the pointer leads into
    // the list being changed.
    if (const std::string *connection = find_header(response_.headers, "Connection")) {
      if (beast::iequals(*connection, "close"))
        keep_alive = false;
      std::erase_if(response_.headers, [](const auto &h) { return beast::iequals(h.first, "Connection"); });
    }
    close_after_ = !keep_alive;
    const bool head = request_.method == "HEAD";
    const int status = response_.status;
    // Replies with 1xx, 204 and 304 have neither a body nor a Content-Length. A HEAD reply still
    // states the length that GET would send, though it is logged as 0.
    const bool has_length = status >= 200 && status != 204 && status != 304;
    const std::uint64_t length = has_length ? response_.body_length() : 0;
    if (shared_.log)
      shared_.log(request_, status, head ? 0 : length);

    head_.clear();
    head_ += "HTTP/1.1 ";
    head_ += std::to_string(status);
    head_ += ' ';
    head_ += status_text(status);
    head_ += "\r\nDate: ";
    head_ += loop_.date_now();
    if (!response_.content_type.empty()) {
      head_ += "\r\nContent-Type: ";
      head_ += response_.content_type;
    }
    if (has_length) {
      head_ += "\r\nContent-Length: ";
      head_ += std::to_string(length);
    }
    for (const auto &[name, value] : response_.headers) {
      head_ += "\r\n";
      head_ += name;
      head_ += ": ";
      head_ += value;
    }
    // HTTP/1.1 keeps connections open by default, so only a close is announced; older versions
    // need keep-alive said. The parser is read only when the connection stays, which required a
    // parser with a complete header.
    if (close_after_)
      head_ += "\r\nConnection: close";
    else if (parser_->get().version() < 11)
      head_ += "\r\nConnection: keep-alive";
    head_ += "\r\n\r\n";

    // Only after the head is built, since the length was taken from these. Dropping the file also
    // keeps on_sent() from sending pieces of it.
    if (head || !has_length) {
      response_.body.clear();
      response_.file.reset();
    }
    file_sent_ = 0;
    if (response_.file)
      return send_file_piece();
    send({asio::buffer(head_), asio::buffer(response_.body)});
  }

  // Reads the next piece of the file and sends it; on_sent() comes back here until the whole
  // length is out. A length of 150000 goes in pieces of 65536, 65536 and 18928 bytes, and a length
  // of 0 sends the head alone.
  void send_file_piece() {
    const FileBody &file = *response_.file;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(file_piece, file.length() - file_sent_));
    piece_.resize(want);
    // pread() takes its offset from the reply and leaves the descriptor's own position alone.
    const ssize_t got = ::pread(file.fd(), piece_.data(), want,
                                static_cast<off_t>(file.offset() + file_sent_));
    // Content-Length may already be on the wire, so closing early is the only way to show the
    // client that the reply is incomplete.
    if (got != static_cast<ssize_t>(want))
      return close(); // a read error, or the file shrank: the reply cannot be whole
    file_sent_ += want;
    if (!head_.empty()) {
      send({asio::buffer(head_), asio::buffer(piece_)});
      head_.clear();
    } else {
      send({asio::buffer(piece_), asio::const_buffer()});
    }
  }

  void send(std::array<asio::const_buffer, 2> buffers) {
    // The write deadline covers one call, not the whole reply, so a large file may take longer as
    // long as each piece goes out in time.
    set_deadline(shared_.limits.write_timeout);
    asio::async_write(socket_, buffers, [self = shared_from_this()](error_code ec, std::size_t) {
      self->on_sent(ec);
    });
  }

  void on_sent(const error_code &ec) {
    if (ec)
      return close();
    if (response_.file && file_sent_ < response_.file->length())
      return send_file_piece();
    // The request's memory goes back (a spooled body's file goes), and
    // its body's room with it.
    response_ = Response{};
    request_ = Request{};
    parser_.reset();
    hold_.release();
    std::string().swap(piece_);
    if (close_after_)
      return linger();
    wait_for_request();
  }

  // Ends the reply with FIN, then reads and drops what the client still
  // sends until it closes too, so that no unread bytes turn the close
  // into a reset that could lose the reply.
  void linger() {
    error_code ec;
    socket_.shutdown(tcp::socket::shutdown_send, ec);
    if (ec)
      return close();
    // Set once for all the draining; drain() does not extend it, so a client that keeps sending is
    // cut off by the sweep.
    set_deadline(shared_.limits.linger);
    drain();
  }

  void drain() {
    // Nothing is committed to the buffer, so the dropped bytes do not pile up.
    buffer_.clear();
    socket_.async_read_some(buffer_.prepare(read_piece),
                            [self = shared_from_this()](error_code ec, std::size_t) {
                              if (ec)
                                return self->close();
                              self->drain();
                            });
  }

  // Closes only the socket; the session itself goes with its last callback. An operation still
  // pending ends with an error and may come here again, which does no harm.
  void close() {
    clear_deadline();
    error_code ec;
    socket_.close(ec);
  }

  tcp::socket socket_;
  Loop &loop_;
  Shared &shared_;
  std::list<Session *>::iterator entry_;
  bool registered_ = false;
  std::string remote_;

  Clock::time_point deadline_ = Clock::time_point::max();
  bool expired_ = false;
  bool awaiting_request_ = false;

  beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  Request request_;
  const Route *route_ = nullptr;
  BodyBudget::Hold hold_;
  std::uint64_t received_ = 0; // of the body taken
  std::size_t offered_ = 0;     // room given to the parser for the next piece
  bool body_unread_ = false;
  Response response_;
  std::size_t served_ = 0;
  bool close_after_ = false;
  std::string head_;
  std::string piece_; // of a body read or a file sent
  // Counted from the file body's offset, not from the start of the file.
  std::uint64_t file_sent_ = 0;
};

// The first loop also hands the memory of closed connections back to the
// system, so that a burst of them does not leave the server large.
void sweep(Loop &loop, Shared &shared, bool trims, std::size_t closed_before = 0) {
  loop.sweep.expires_after(sweep_interval);
  loop.sweep.async_wait([&loop, &shared, trims, closed_before](error_code ec) {
    if (ec)
      return;
    const auto now = Clock::now();
    for (Session *session : loop.sessions)
      session->expire_if_due(now);
    std::size_t closed = trims ? shared.closed_since_trim.load() : 0;
    const bool quiet = closed == closed_before && closed >= trim_when_quiet;
    if ((quiet || closed >= trim_after_closes) &&
        shared.closed_since_trim.compare_exchange_strong(closed, 0)) {
      for (Loop *each : shared.loops) // the sessions' memory is in their loops' arenas
        asio::post(each->io, trim_thread_memory);
      closed = 0;
    }
    sweep(loop, shared, trims, closed);
  });
}

} // namespace

struct HttpServer::Impl {
  Impl(Router router, ConnectionLimits limits, RequestLog log, unsigned threads) {
    shared.router = std::move(router);
    shared.limits = limits;
    shared.log = std::move(log);
    shared.budget = std::make_unique<BodyBudget>(limits.body_budget, limits.address_body_budget);
    const unsigned cores = usable_cores();
    if (threads == 0)
      threads = cores;
    for (unsigned i = 0; i < threads; ++i)
      shared.loops.push_back(loops.emplace_back(std::make_unique<Loop>()).get());
    acceptor.emplace(loops.front()->io);
    accept_retry.emplace(loops.front()->io);
    blocking.emplace(std::clamp(cores, 4u, 16u));
    shared.blocking = &*blocking;
  }

  // Keeps one accept pending and starts the next when it ends. The loop is chosen beforehand
  // because the new socket is created on it; with three loops, connections go to 0, 1, 2, 0 and so
  // on.
  void accept() {
    Loop &target = *loops[next++ % loops.size()];
    acceptor->async_accept(target.io, [this, &target](error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || shared.stopping)
        return;
      if (ec) {
        // Out of file descriptors, most likely: try again shortly rather
        // than spin on the waiting connection.
        accept_retry->expires_after(std::chrono::milliseconds(50));
        accept_retry->async_wait([this](error_code error) {
          if (!error)
            accept();
        });
        return;
      }
      auto session = std::make_shared<Session>(std::move(socket), target, shared);
      // Posted, since this callback runs on the first loop's thread and start() must run on the
      // target's.
      asio::post(target.io, [session] { session->start(); });
      accept();
    });
  }

  // Declared before the loops, so destroyed after them: their sessions refer to it.
  Shared shared;
  std::vector<std::unique_ptr<Loop>> loops;
  // Destroyed before the loops whose sockets they use.
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> accept_retry;
  std::optional<asio::thread_pool> blocking;
  std::size_t next = 0;
  std::vector<std::thread> threads;
  bool stopped = false;
};

HttpServer::HttpServer(Router router, ConnectionLimits limits, RequestLog log, unsigned threads)
    : impl_(std::make_unique<Impl>(std::move(router), limits, std::move(log), threads)) {}

HttpServer::~HttpServer() { stop(); }

int HttpServer::listen(const std::string &host, int port, int &error) {
  error = 0;
  error_code ec;
  // Takes numeric addresses only and resolves no names, so "localhost" gives EINVAL.
  const asio::ip::address address = asio::ip::make_address(host, ec);
  if (ec) {
    error = EINVAL;
    return 0;
  }
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  tcp::acceptor &acceptor = *impl_->acceptor;
  // SO_REUSEADDR, so that a restarted server can bind while old
  // connections linger; never SO_REUSEPORT, which would let a second
  // server share a port already in use.
  acceptor.open(endpoint.protocol(), ec);
  // Each step runs only if those before it succeeded, so `ec` keeps the first error.
  if (!ec)
    acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec)
    acceptor.bind(endpoint, ec);
  if (!ec)
    acceptor.listen(asio::socket_base::max_listen_connections, ec);
  tcp::endpoint bound;
  // Asks the socket for its port, which the system picked if 0 was requested.
  if (!ec)
    bound = acceptor.local_endpoint(ec);
  if (ec) {
    // System category values are errno values here; an error of another category has none, so EIO
    // stands in.
    error = ec.category() == boost::system::system_category() ? ec.value() : EIO;
    error_code ignored;
    acceptor.close(ignored);
    return 0;
  }
  return bound.port();
}

void HttpServer::start() {
  Impl &impl = *impl_;
  if (!impl.threads.empty() || impl.stopped)
    return;
  impl.accept();
  for (auto &loop : impl.loops) {
    sweep(*loop, impl.shared, loop == impl.loops.front());
    impl.threads.emplace_back([&io = loop->io] {
      for (;;) {
        try {
          io.run();
          return;
        } catch (const std::exception &error) {
          report_error(std::string("connection thread: ") + error.what());
        }
      }
    });
  }
}

void HttpServer::stop() {
  Impl &impl = *impl_;
  if (impl.stopped)
    return;
  impl.stopped = true;
  impl.shared.stopping = true;
  for (auto &loop : impl.loops)
    loop->io.stop();
  for (std::thread &thread : impl.threads)
    thread.join();
  impl.threads.clear();
  error_code ec;
  impl.acceptor->close(ec);
  impl.blocking->join();
  for (WorkPool *pool : impl.shared.router.pools())
    pool->stop();
}

} // namespace pib
