#pragma once

// The connection pool both engines share (store/database.h).

#include "store/database.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace pib::store {

class PooledDatabase : public Database {
public:
  using Connect = std::function<std::unique_ptr<Connection>()>;
  PooledDatabase(Engine engine, const DatabaseOptions &options, Connect connect);
  ~PooledDatabase() override;

protected:
  std::unique_ptr<Connection> acquire() override;
  void release(std::unique_ptr<Connection> connection) override;
  bool retry_after_failure(const Failure &failure) const override;

private:
  // Says once that the engine went, and once that it came back.
  void report(bool reachable, const std::string &why);

  Connect connect_;
  std::size_t max_;
  std::chrono::milliseconds wait_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::size_t open_ = 0;
  // After a failed connect, new connections are not tried before this:
  // requests meanwhile are refused at once instead of each waiting.
  std::chrono::steady_clock::time_point retry_at_{};
  bool reported_down_ = false;
};

} // namespace pib::store
