#pragma once
// The file-system steps of writing the wiki; errors are the system's text
// followed by the error number, e.g. "Is a directory (os error 21)".
//
// The wiki lives under the application data directory, but a project's
// directory or one of its pages may have been replaced by a symbolic link
// pointing elsewhere. Writes never follow one: the project directory is opened
// without following a link at its own name, and each page is written to a new
// file in that directory and then renamed over the page's name, which replaces
// a link planted there instead of writing through it. A page is therefore
// either its old or its new text, never half of one, and its text is flushed
// to disk before the rename, so a power loss cannot leave an empty page.
//
// A run killed while writing leaves its new file (".{page}.{pid}.{n}.tmp")
// behind; the next run removes those whose writing process has ended.
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace memory {

// Creates the directory and every missing ancestor (0777 before the umask);
// an existing directory is fine.
std::expected<void, std::string> create_dir_all(const std::filesystem::path& dir);

// An existing directory, opened to write pages into; a symbolic link at its
// name is refused.
class PageDirectory {
 public:
  static std::expected<PageDirectory, std::string> open(const std::filesystem::path& dir);

  PageDirectory(PageDirectory&& other) noexcept;
  PageDirectory& operator=(PageDirectory&&) = delete;
  PageDirectory(const PageDirectory&) = delete;
  PageDirectory& operator=(const PageDirectory&) = delete;
  ~PageDirectory();

  // Replaces the file `name` (one path component) with `text` whole. On
  // failure the page keeps its previous content and no new file is left.
  std::expected<void, std::string> replace_file(std::string_view name, std::string_view text) const;

  // Removes the new files that `replace_file` left behind for one of
  // `pages` in a run that ended before renaming them: regular files of
  // exactly its naming pattern whose writing process no longer exists. The
  // directory may hold other people's files of the same pattern: temporaries
  // of any other name, links, directories and files of live writers stay.
  // Best effort: what cannot be removed stays.
  void remove_abandoned_temporaries(std::span<const std::string_view> pages) const;

 private:
  explicit PageDirectory(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace memory
