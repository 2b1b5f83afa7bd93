#include "memory/wiki_consolidate.h"

#include <array>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "memory/wiki_files.h"
#include "memory/wiki_page.h"

namespace memory {
namespace {

// The memories whose type is exactly one of `types`, in input order, as
// pointers into `memories`: a page lists them without a copy of its own.
std::vector<const db::Memory*> select_types(const std::vector<db::Memory>& memories,
                                            std::initializer_list<std::string_view> types) {
  std::vector<const db::Memory*> selected;
  for (const auto& memory : memories) {
    for (auto type : types) {
      if (memory.type == type) {
        selected.push_back(&memory);
        break;
      }
    }
  }
  return selected;
}

std::string render(const WikiPage& page, const std::vector<const db::Memory*>& memories) {
  return render_page(page.title, page.description, memories);
}

}  // namespace

std::expected<std::vector<std::string>, std::string> consolidate_into(const std::filesystem::path& dir,
                                                                      std::string_view project_key,
                                                                      const std::vector<db::Memory>& memories) {
  if (auto created = create_dir_all(dir); !created) return std::unexpected(created.error());
  auto pages = PageDirectory::open(dir);
  if (!pages) return std::unexpected(pages.error());
  // Only the temporaries of these pages are ours: the directory may hold a
  // person's own files of the same naming pattern.
  constexpr std::array<std::string_view, 4> kPageFiles{"index.md", kArchitecturePage.file, kBugsPage.file,
                                                       kDecisionsPage.file};
  pages->remove_abandoned_temporaries(kPageFiles);

  const std::array<std::pair<std::string_view, std::string>, kPageFiles.size()> files{{
      {kPageFiles[0], render_index(project_key, memories)},
      {kPageFiles[1], render(kArchitecturePage, select_types(memories, {"architecture"}))},
      {kPageFiles[2], render(kBugsPage, select_types(memories, {"bug", "fix", "regression"}))},
      {kPageFiles[3], render(kDecisionsPage, select_types(memories, {"decision"}))},
  }};

  std::vector<std::string> written;
  for (const auto& [name, text] : files) {
    if (auto ok = pages->replace_file(name, text); !ok) return std::unexpected(ok.error());
    written.push_back((dir / name).string());
  }
  return written;
}

}  // namespace memory
