#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pib::mail {

// Photos uploaded for an e-mail, each in its own file under a name the
// store makes (32 random hex digits and ".jpg"), until a send takes it or
// it expires. Thread-safe: every operation is a file operation.
class UploadStore {
public:
  UploadStore(std::filesystem::path folder, std::chrono::seconds expiry,
              std::size_t max_kept);

  struct Saved {
    enum class Outcome { Stored, Full, Failed };
    Outcome outcome = Outcome::Failed;
    std::string name; // when Stored
  };
  // Stores `bytes` under a new name; Full while max_kept uploads wait.
  Saved save(std::string_view bytes);

  // A name of the form save() makes: nothing else names an upload.
  static bool is_upload_name(std::string_view name);

  // Takes the upload out of the store: its bytes, or nullopt when there is
  // no such upload (or a concurrent take got it first).
  std::optional<std::string> take(std::string_view name);

  // Deletes uploads (and stray temporary files) last written before
  // `now` - expiry; returns how many went.
  std::size_t sweep(std::chrono::system_clock::time_point now);

  std::size_t count() const;
  const std::filesystem::path &folder() const { return folder_; }
  std::chrono::seconds expiry() const { return expiry_; }

private:
  std::filesystem::path folder_;
  std::chrono::seconds expiry_;
  std::size_t max_kept_;
};

} // namespace pib::mail
