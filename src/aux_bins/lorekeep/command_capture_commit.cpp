#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "aux_bins/lorekeep/commands.h"
#include "aux_bins/lorekeep/current_dir.h"
#include "aux_bins/lorekeep/git.h"
#include "aux_bins/lorekeep/project_id.h"
#include "base/utf8.h"
#include "db/memory.h"

namespace lorekeep {
namespace {

constexpr char kUnitSeparator = '\x1f';
constexpr std::size_t kShortHashLength = 8;
constexpr std::uint32_t kDuplicateSearchLimit = 5;

struct Commit {
  std::string hash;
  std::string subject;
  std::string body;
};

// Removes Unicode white space at both ends, in place.
void trim_in_place(std::string& text) {
  const std::string_view trimmed = base::trim_unicode_white_space(text);
  const auto start = static_cast<std::size_t>(trimmed.data() - text.data());
  text.resize(start + trimmed.size());
  text.erase(0, start);
}

// "hash␟subject␟body" as printed by git log; a third separator stays in the
// body. A commit message can be very large, so the output is taken over
// rather than copied, and the body is cut out of it in place.
std::optional<Commit> parse_commit_line(std::string raw) {
  std::string text = base::is_valid_utf8(raw) ? std::move(raw) : base::utf8_lossy(raw);
  raw = std::string();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  auto first = text.find(kUnitSeparator);
  if (first == std::string::npos) return std::nullopt;
  Commit commit;
  commit.hash = text.substr(0, first);
  if (commit.hash.empty()) return std::nullopt;
  auto second = text.find(kUnitSeparator, first + 1);
  if (second == std::string::npos) {
    text.erase(0, first + 1);
    commit.subject = std::move(text);
  } else {
    commit.subject = text.substr(first + 1, second - first - 1);
    text.erase(0, second + 1);
    commit.body = std::move(text);
  }
  return commit;
}

// The first eight characters (code points) of the hash, or all of it.
std::string short_hash(const std::string& hash) {
  std::size_t end = 0;
  for (std::size_t count = 0; end < hash.size() && count < kShortHashLength; ++count) {
    ++end;
    while (end < hash.size() && (static_cast<unsigned char>(hash[end]) & 0xC0) == 0x80) ++end;
  }
  return hash.substr(0, end);
}

// A memory the duplicate search found that already records the commit.
bool records_commit(const db::Memory& memory, const std::string& short_id) {
  return memory.content.find(short_id) != std::string::npos;
}

}  // namespace

int run_capture_commit_command(const db::Database& database) {
  std::string work_dir = current_dir_text();
  auto git = run_git({"-C", work_dir, "log", "-1", "--format=%H%x1f%s%x1f%b"});
  if (!git || !git->succeeded) return 0;
  auto commit = parse_commit_line(std::move(git->standard_output));
  git.reset();
  if (!commit) return 0;

  std::string project = project_id_for_path(work_dir);
  std::string short_id = short_hash(commit->hash);

  db::MemoryEvent event;
  event.project_id = std::move(project);
  event.type = "commit";
  trim_in_place(commit->subject);
  event.title = std::move(commit->subject);
  trim_in_place(commit->body);
  event.content = std::move(commit->body);
  event.content.insert(0, event.content.empty() ? "commit " + short_id : "commit " + short_id + "\n\n");
  event.tags = {"commit"};
  event.source = "git-hook";
  // The duplicate search (the short hash, at most five results) and the
  // insert are one write transaction: runs capturing the same commit at the
  // same moment store it once. A failing search does not stop the insert.
  (void)db::memory_remember_unless_found(database, std::move(event), short_id, kDuplicateSearchLimit,
                                         [&](const db::Memory& memory) { return records_commit(memory, short_id); });
  return 0;
}

}  // namespace lorekeep
