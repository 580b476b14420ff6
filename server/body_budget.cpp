/*
 * Counts body bytes against a server-wide and a per-address limit under one mutex: a Hold asks
 * change() to move its share and records the new size only once that succeeded.
 */
#include "body_budget.h"

namespace pib {

BodyBudget::BodyBudget(std::size_t total, std::size_t per_address)
    : total_(total), per_address_(per_address) {}

std::size_t BodyBudget::in_use() const {
  std::lock_guard lock(mutex_);
  return used_;
}

bool BodyBudget::change(const std::string &address, std::size_t from, std::size_t to) {
  std::lock_guard lock(mutex_);
  const auto found = by_address_.find(address);
  if (to > from) {
    const std::size_t more = to - from;
    const std::size_t held = found == by_address_.end() ? 0 : found->second;
    // Subtracting keeps the test from wrapping, as neither count passes its limit. With a total of
    // 100 and 90 used, growing from 10 to 30 is refused.
    if (more > total_ - used_ || more > per_address_ - held)
      return false;
    used_ += more;
    if (found == by_address_.end())
      by_address_.emplace(address, more);
    else
      found->second += more;
    return true;
  }
  const std::size_t less = from - to;
  used_ -= less;
  // An address leaves the map at zero, so only addresses holding bytes take up room.
  if (found != by_address_.end() && (found->second -= less) == 0)
    by_address_.erase(found);
  return true;
}

BodyBudget::Hold &BodyBudget::Hold::operator=(Hold &&other) noexcept {
  if (this != &other) {
    // Bytes already held go back first; overwriting them would leave them counted for good.
    release();
    budget_ = other.budget_;
    address_ = std::move(other.address_);
    bytes_ = other.bytes_;
    other.budget_ = nullptr;
    other.bytes_ = 0;
  }
  return *this;
}

bool BodyBudget::Hold::resize(std::size_t bytes) {
  if (bytes == bytes_)
    return true;
  if (!budget_ || !budget_->change(address_, bytes_, bytes))
    return false;
  bytes_ = bytes;
  return true;
}

} // namespace pib
