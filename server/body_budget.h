#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace pib {

// Bytes that request bodies in flight may hold, in memory or written to a
// spool file, from before they are read until their request is answered:
// at most `total` across the server and `per_address` for one client
// address, so that bodies sent slowly, or never finished, cannot take the
// server's memory or disk. Thread-safe.
class BodyBudget {
public:
  BodyBudget(std::size_t total, std::size_t per_address);
  BodyBudget(const BodyBudget &) = delete;
  BodyBudget &operator=(const BodyBudget &) = delete;

  // No body larger than this is ever held.
  std::size_t largest() const { return total_ < per_address_ ? total_ : per_address_; }
  std::size_t in_use() const;

  // The bytes one body holds, given back when released or destroyed.
  class Hold {
  public:
    Hold() = default;
    Hold(BodyBudget &budget, std::string address)
        : budget_(&budget), address_(std::move(address)) {}
    ~Hold() { release(); }
    Hold(Hold &&other) noexcept { *this = std::move(other); }
    Hold &operator=(Hold &&other) noexcept;

    // Holds `bytes` in all, more or fewer than now; false, and nothing
    // changed, when that would pass either bound.
    bool resize(std::size_t bytes);
    void release() { resize(0); }
    std::size_t bytes() const { return bytes_; }

  private:
    BodyBudget *budget_ = nullptr;
    std::string address_;
    std::size_t bytes_ = 0;
  };

private:
  bool change(const std::string &address, std::size_t from, std::size_t to);

  const std::size_t total_;
  const std::size_t per_address_;
  mutable std::mutex mutex_;
  std::size_t used_ = 0;
  std::unordered_map<std::string, std::size_t> by_address_;
};

} // namespace pib
