#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace pib {

// The server's private state (uploads, the outbox, accounts) by default:
// $XDG_DATA_HOME/pib-content-server, else ~/.local/share/pib-content-server;
// empty when neither variable is set.
std::string default_state_dir();

// An error text when `folder` (which need not exist yet) lies inside one of
// the served `roots` (canonical), or holds one; empty when it is apart.
std::string check_apart_from_served(std::string_view what,
                                    const std::filesystem::path &folder,
                                    const std::vector<std::filesystem::path> &roots);

// Makes `folder` and any missing parents, each new one with mode 0700.
bool make_private_dir(const std::filesystem::path &folder, std::error_code &ec);

// `bytes` as `folder`/`name`, mode 0600, written to a temporary file in
// the same folder and renamed over the name, so no reader sees half a
// file. The folder is made as by make_private_dir.
bool write_private_file(const std::filesystem::path &folder,
                        std::string_view name, std::string_view bytes,
                        std::error_code &ec);

// Prefix of the temporary files of write_private_file.
inline constexpr std::string_view temporary_prefix = ".tmp-";

// Deletes the temporary files in `folder` (ours by their prefix): at start,
// what a killed run left half-written.
void remove_temporary_files(const std::filesystem::path &folder);

// `bytes` random bytes from the system's secure source, in lower-case hex.
std::string random_hex(std::size_t bytes);

} // namespace pib
