#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pib::mail {

// How many uploads may wait for their send, and how they are made room for.
struct UploadLimits {
  std::size_t max_kept = 256; // in all; more are refused until some go
  std::size_t max_per_address = 8; // from one client address
  // Under pressure, once this many wait, uploads not sent within
  // pressure_age are deleted, oldest first, to make room.
  std::size_t high_water = 192;
  std::chrono::seconds pressure_age{120};
};

// Photos uploaded for an e-mail, each in its own file under a name the
// store makes (32 random hex digits and ".jpg"), until a send takes it or
// it expires. The store keeps in memory which client address sent each
// one and when, for the limits; the files are what a restart finds, and an
// upload whose file was removed by hand gives its room back once the store
// runs short. Thread-safe.
class UploadStore {
public:
  using Clock = std::chrono::system_clock;

  UploadStore(std::filesystem::path folder, std::chrono::seconds expiry,
              UploadLimits limits);

  // Deletes the temporary files an earlier run left (a body being written
  // when it was stopped) and takes in its uploads, whose addresses are not
  // known: they count in all only.
  void open(Clock::time_point now);

  struct Saved {
    enum class Outcome {
      Stored,
      Full,        // max_kept wait, none of them past pressure_age
      AddressFull, // max_per_address wait from this address
      Failed,
    };
    Outcome outcome = Outcome::Failed;
    std::string name;          // when Stored
    long long retry_after = 0; // seconds until there is room, when full
  };
  // Stores `bytes` from client `address` under a new name.
  Saved save(std::string_view bytes, const std::string &address, Clock::time_point now);

  // A name of the form save() makes: nothing else names an upload.
  static bool is_upload_name(std::string_view name);

  // Takes the upload out of the store: its bytes, or nullopt when there is
  // no such upload (or a concurrent take got it first).
  std::optional<std::string> take(std::string_view name);

  // Deletes uploads saved before `now` - expiry, and stray temporary files
  // last written before then; returns how many went.
  std::size_t sweep(Clock::time_point now);

  std::size_t count() const;
  const std::filesystem::path &folder() const { return folder_; }
  std::chrono::seconds expiry() const { return expiry_; }

private:
  struct Entry {
    std::string address; // empty when not known (found at open)
    Clock::time_point saved;
  };
  using Index = std::map<std::string, Entry>;
  // Drops an entry and deletes its file. The mutex is held.
  void remove(Index::iterator entry);
  // Drops the entries whose files are gone (removed by hand). Locked.
  void forget_missing();
  // The oldest entry, or end(). The mutex is held.
  Index::iterator oldest();

  std::filesystem::path folder_;
  std::chrono::seconds expiry_;
  UploadLimits limits_;

  mutable std::mutex mutex_;
  Index index_;
  std::unordered_map<std::string, std::size_t> per_address_;
  std::size_t writing_ = 0; // saves with room taken, their files not yet written
};

} // namespace pib::mail
