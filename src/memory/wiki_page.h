#pragma once
// One Markdown page of the project wiki, and the table of the three pages.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "db/memory.h"

namespace memory {

struct WikiPage {
  std::string_view title;
  std::string_view description;
  std::string_view file;
};

inline constexpr WikiPage kArchitecturePage{"Architecture", "Consolidated architectural knowledge for this project.",
                                            "architecture.md"};
inline constexpr WikiPage kBugsPage{"Bugs & Fixes", "Known bugs, the fixes applied, and regressions to watch.",
                                    "bugs.md"};
inline constexpr WikiPage kDecisionsPage{"Decisions", "Decisions taken and the reasoning behind them.", "decisions.md"};

// "# {title}", the description, then one section per memory in list order:
// heading, tags line (when tagged), trimmed content, source line (when a
// source is set, even an empty one) and a rule. Nothing is escaped. The
// memories are referred to, not held: a page lists some of a project's
// memories, which stay in the one list read from the database.
std::string render_page(std::string_view title, std::string_view description,
                        std::span<const db::Memory* const> memories);

}  // namespace memory
