#include "mail/mail_queue.h"

#include "console.h"
#include "private_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace pib::mail {

namespace {

constexpr std::string_view prefix = "m-";
constexpr std::chrono::seconds longest_delay = std::chrono::hours(1);

// "m-<ms since 1970, 16 digits>-<8 hex>.<tries>": names sort in the order
// the messages came.
struct Name {
  std::string base;
  std::size_t tries = 0;
};

std::optional<Name> parse_name(const std::string &name) {
  if (!name.starts_with(prefix))
    return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size() || dot + 4 < name.size())
    return std::nullopt;
  Name out{name.substr(0, dot), 0};
  for (char c : std::string_view(name).substr(dot + 1)) {
    if (c < '0' || c > '9')
      return std::nullopt;
    out.tries = out.tries * 10 + std::size_t(c - '0');
  }
  return out;
}

std::string file_name(const std::string &base, std::size_t tries) {
  return base + "." + std::to_string(tries);
}

// The queued form: "kind K\nfrom S\nto R\n\n" and the message.
struct Envelope {
  std::string kind, sender, recipient, message;
};

std::optional<Envelope> read_envelope(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Envelope out;
  std::size_t pos = 0;
  for (auto [key, field] : {std::pair{"kind ", &out.kind}, std::pair{"from ", &out.sender},
                            std::pair{"to ", &out.recipient}}) {
    const std::size_t end = bytes.find('\n', pos);
    if (end == std::string::npos || bytes.compare(pos, std::strlen(key), key) != 0)
      return std::nullopt;
    *field = bytes.substr(pos + std::strlen(key), end - pos - std::strlen(key));
    pos = end + 1;
  }
  if (bytes.compare(pos, 1, "\n") != 0)
    return std::nullopt;
  out.message = bytes.substr(pos + 1);
  return out;
}

std::vector<Name> queued_names(const fs::path &folder) {
  std::vector<Name> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (auto name = parse_name(it->path().filename().string()); name && it->is_regular_file(ec))
      out.push_back(*name);
  }
  std::sort(out.begin(), out.end(), [](const Name &a, const Name &b) { return a.base < b.base; });
  return out;
}

} // namespace

MailQueue::MailQueue(fs::path folder, std::unique_ptr<Delivery> delivery,
                     std::size_t attempts, std::chrono::seconds retry_delay,
                     std::size_t max_queued)
    : folder_(std::move(folder)), delivery_(std::move(delivery)),
      attempts_(std::max<std::size_t>(attempts, 1)), retry_delay_(retry_delay),
      max_queued_(max_queued) {}

MailQueue::~MailQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  abandon_ = true;
  wake_.notify_all();
  if (worker_.joinable())
    worker_.join();
}

std::chrono::seconds MailQueue::delay_after(std::size_t tries) const {
  std::chrono::seconds delay = retry_delay_;
  for (std::size_t i = 1; i < tries && delay < longest_delay; ++i)
    delay *= 2;
  return std::min(delay, longest_delay);
}

std::size_t MailQueue::count() const { return queued_names(folder_).size(); }

MailQueue::Summary MailQueue::summary() const {
  Summary out;
  const std::vector<Name> names = queued_names(folder_);
  out.waiting = names.size();
  out.dropped = dropped_;
  for (const Name &name : names) {
    if (name.tries > 0)
      ++out.retrying;
  }
  if (!names.empty()) {
    const std::string_view stamp = std::string_view(names.front().base).substr(prefix.size(), 16);
    for (char c : stamp)
      out.oldest_ms = c >= '0' && c <= '9' ? out.oldest_ms * 10 + (c - '0') : out.oldest_ms;
  }
  return out;
}

MailQueue::Queued MailQueue::enqueue(std::string_view kind, std::string_view sender,
                                     std::string_view recipient, std::string_view message) {
  if (count() >= max_queued_)
    return Queued::Full;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  char stamp[24];
  std::snprintf(stamp, sizeof stamp, "%016lld", static_cast<long long>(ms));
  const std::string base = std::string(prefix) + stamp + "-" + random_hex(4);
  std::string bytes;
  bytes.reserve(message.size() + 512);
  bytes.append("kind ").append(kind).append("\nfrom ").append(sender);
  bytes.append("\nto ").append(recipient).append("\n\n").append(message);
  std::error_code ec;
  if (!write_private_file(folder_, file_name(base, 0), bytes, ec)) {
    report_error("cannot queue an e-mail under " + folder_.string() + ": " + ec.message());
    return Queued::Failed;
  }
  {
    std::lock_guard lock(mutex_);
    arrived_ = true;
  }
  wake_.notify_all();
  return Queued::Yes;
}

void MailQueue::start() {
  remove_temporary_files(folder_); // half-written files of an earlier run
  worker_ = std::thread([this] { run(); });
}

void MailQueue::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    arrived_ = false;
    const auto now = std::chrono::steady_clock::now();
    std::optional<Entry> due;
    std::optional<std::chrono::steady_clock::time_point> next;
    for (const Name &name : queued_names(folder_)) {
      const auto wait = not_before_.find(name.base);
      if (wait == not_before_.end() || wait->second <= now) {
        due = Entry{name.base, name.tries};
        break;
      }
      next = next ? std::min(*next, wait->second) : wait->second;
    }
    if (!due) {
      // Woken by a new message, or when the earliest wait is over.
      const auto woken = [this] { return stopping_ || arrived_; };
      if (next)
        wake_.wait_until(lock, *next, woken);
      else
        wake_.wait(lock, woken);
      continue;
    }
    lock.unlock();
    deliver(*due);
    lock.lock();
  }
}

void MailQueue::deliver(const Entry &entry) {
  const fs::path path = folder_ / file_name(entry.base, entry.tries);
  std::error_code ec;
  const std::optional<Envelope> envelope = read_envelope(path);
  if (!envelope) {
    report_error("a queued e-mail could not be read and is dropped");
    ++dropped_;
    fs::remove(path, ec);
    return;
  }
  const DeliveryResult result =
      delivery_->deliver(envelope->sender, envelope->recipient, envelope->message, abandon_);
  if (abandon_)
    return; // stopping: it stays queued for the next start
  const std::size_t tries = entry.tries + 1;
  auto forget = [&] {
    fs::remove(path, ec);
    std::lock_guard lock(mutex_);
    not_before_.erase(entry.base);
  };
  if (result.delivered) {
    forget();
    return;
  }
  if (result.permanent || tries >= attempts_) {
    report_error("mail delivery failed: " + envelope->kind + " is dropped after " +
                 std::to_string(tries) + (tries == 1 ? " try: " : " tries: ") + result.error);
    ++dropped_;
    forget();
    return;
  }
  const std::chrono::seconds delay = delay_after(tries);
  report_error("mail delivery failed: " + envelope->kind + " is tried again in " +
               std::to_string(delay.count()) + " s: " + result.error);
  fs::rename(path, folder_ / file_name(entry.base, tries), ec);
  if (ec) {
    report_error("mail delivery failed: " + envelope->kind + " is dropped: " + ec.message());
    ++dropped_;
    forget();
    return;
  }
  std::lock_guard lock(mutex_);
  not_before_[entry.base] = std::chrono::steady_clock::now() + delay;
}

} // namespace pib::mail
