#include "mcp/secrets.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>

namespace mcp {
namespace {

// ---- The written forms of one byte -------------------------------------------

// The widest form of one byte: "\u00XX".
constexpr std::size_t kWidestForm = 6;

// One written form of a byte in the text: the byte it stands for and where
// the form ends (it starts where it was read).
struct Form {
  unsigned char byte = 0;
  std::size_t end = 0;
};

// At most two forms start at any position: the byte itself, and the escape
// it may begin.
using FormsAt = std::array<Form, 2>;

std::optional<unsigned> hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

// The value that `count` hex digits at `at` stand for.
std::optional<unsigned> hex_at(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    auto digit = hex_value(text[at + i]);
    if (!digit) return std::nullopt;
    value = value * 16 + *digit;
  }
  return value;
}

std::optional<char> json_short_escape(char c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return std::nullopt;
  }
}

// The forms that start at `at` (inside the text); how many were written. A
// "%", "+" or "\" is always also a byte of its own: a secret may hold one.
std::size_t forms_at(std::string_view text, std::size_t at, FormsAt& forms) {
  const char c = text[at];
  forms[0] = {static_cast<unsigned char>(c), at + 1};
  if (c == '+') {
    forms[1] = {static_cast<unsigned char>(' '), at + 1};
    return 2;
  }
  if (c == '%') {
    auto byte = hex_at(text, at + 1, 2);
    if (!byte) return 1;
    forms[1] = {static_cast<unsigned char>(*byte), at + 3};
    return 2;
  }
  if (c == '\\' && at + 1 < text.size()) {
    if (text[at + 1] == 'u') {
      auto code = hex_at(text, at + 2, 4);
      if (!code || *code >= 0x80) return 1;
      forms[1] = {static_cast<unsigned char>(*code), at + kWidestForm};
      return 2;
    }
    auto escaped = json_short_escape(text[at + 1]);
    if (!escaped) return 1;
    forms[1] = {static_cast<unsigned char>(*escaped), at + 2};
    return 2;
  }
  return 1;
}

// Where the earliest reading of `secret` that ends at `end` begins. The scan
// found at least one; walking back byte by byte keeps every position a
// reading can have reached (a handful: forms are at most six bytes wide).
std::size_t start_of(std::string_view text, std::string_view secret, std::size_t end) {
  std::vector<std::size_t> reached{end};
  std::vector<std::size_t> before;
  for (std::size_t i = secret.size(); i-- > 0;) {
    const auto want = static_cast<unsigned char>(secret[i]);
    before.clear();
    for (std::size_t at : reached) {
      for (std::size_t width : {std::size_t{1}, std::size_t{2}, std::size_t{3}, kWidestForm}) {
        if (width > at) break;
        FormsAt forms;
        const std::size_t count = forms_at(text, at - width, forms);
        for (std::size_t k = 0; k < count; ++k) {
          if (forms[k].end == at && forms[k].byte == want &&
              std::find(before.begin(), before.end(), at - width) == before.end()) {
            before.push_back(at - width);
          }
        }
      }
    }
    reached.swap(before);
  }
  assert(!reached.empty());
  return reached.empty() ? end : *std::min_element(reached.begin(), reached.end());
}

// ---- The automaton over the secrets' bytes -----------------------------------

// An Aho–Corasick automaton, built at once from a sorted set of secrets. The
// trie's nodes are numbered breadth first, so the children of a node are a
// contiguous run of ids with their bytes in ascending order.
class Automaton {
 public:
  static constexpr std::uint32_t kRoot = 0;
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // `secrets`: sorted, without repeats, none empty; they must outlive the
  // automaton.
  explicit Automaton(std::vector<std::string_view> secrets) : secrets_(std::move(secrets)) {
    std::size_t bytes = 1;
    for (auto secret : secrets_) bytes += secret.size();
    label_.reserve(bytes);
    match_.reserve(bytes);
    child_begin_.reserve(bytes + 1);
    build_trie();
    link_failures();
  }

  bool empty() const { return secrets_.empty(); }

  // The state after `byte` in `state`.
  std::uint32_t step(std::uint32_t state, unsigned char byte) const {
    for (;;) {
      std::uint32_t next = child(state, byte);
      if (next != kNone) return next;
      if (state == kRoot) return kRoot;
      state = fail_[state];
    }
  }

  // The longest secret that ends in `state` (its index), or kNone.
  std::uint32_t match(std::uint32_t state) const { return match_[state]; }

  // The next shorter secret that ends where secret `index` ends, or kNone.
  std::uint32_t shorter_match(std::uint32_t index) const { return match_[fail_[terminal_[index]]]; }

  std::string_view secret(std::uint32_t index) const { return secrets_[index]; }

 private:
  std::uint32_t child(std::uint32_t node, unsigned char byte) const {
    const auto first = label_.begin() + child_begin_[node];
    const auto last = label_.begin() + child_begin_[node + 1];
    const auto found = std::lower_bound(first, last, byte);
    if (found == last || *found != byte) return kNone;
    return static_cast<std::uint32_t>(found - label_.begin());
  }

  // Breadth first, one level at a time: each node covers the run of secrets
  // that share its prefix, and splits it by the next byte into its children.
  void build_trie() {
    struct Run {
      std::uint32_t first, last;
    };
    std::vector<Run> level{{0, static_cast<std::uint32_t>(secrets_.size())}};
    std::vector<Run> next_level;
    label_.push_back(0);
    match_.push_back(kNone);
    terminal_.assign(secrets_.size(), kRoot);
    auto node = static_cast<std::uint32_t>(kRoot);
    for (std::size_t depth = 0; !level.empty(); ++depth) {
      next_level.clear();
      for (auto [first, last] : level) {
        child_begin_.push_back(static_cast<std::uint32_t>(label_.size()));
        if (first < last && secrets_[first].size() == depth) {  // sorted: the one that ends here comes first
          match_[node] = first;
          terminal_[first] = node;
          ++first;
        }
        while (first < last) {
          const auto byte = static_cast<unsigned char>(secrets_[first][depth]);
          std::uint32_t end = first + 1;
          while (end < last && static_cast<unsigned char>(secrets_[end][depth]) == byte) ++end;
          next_level.push_back({first, end});
          label_.push_back(byte);
          match_.push_back(kNone);
          first = end;
        }
        ++node;
      }
      level.swap(next_level);
    }
    child_begin_.push_back(static_cast<std::uint32_t>(label_.size()));
  }

  // Each node's failure link is the longest proper suffix of its prefix that
  // is a node too; in breadth-first order the links a node needs are ready.
  void link_failures() {
    fail_.assign(label_.size(), kRoot);
    for (std::uint32_t node = 0; node + 1 < child_begin_.size(); ++node) {
      for (std::uint32_t next = child_begin_[node]; next < child_begin_[node + 1]; ++next) {
        if (node != kRoot) fail_[next] = step(fail_[node], label_[next]);
        if (match_[next] == kNone) match_[next] = match_[fail_[next]];
      }
    }
  }

  std::vector<std::string_view> secrets_;
  std::vector<std::uint32_t> child_begin_;  // node's children: [child_begin_[node], child_begin_[node + 1])
  std::vector<unsigned char> label_;        // the byte that leads to a node
  std::vector<std::uint32_t> fail_;
  std::vector<std::uint32_t> match_;     // the longest secret ending in a node's state
  std::vector<std::uint32_t> terminal_;  // the node each secret ends in
};

// ---- The scan -------------------------------------------------------------------

struct Span {
  std::size_t start, end;
};

// Where the occurrences of secrets that end at `end`, the longest being
// secret `index`, begin; shorter ones end at the same place and are mostly
// inside it already.
std::size_t hidden_start(const Automaton& automaton, std::string_view text, std::uint32_t index, std::size_t end) {
  std::size_t start = end;
  for (; index != Automaton::kNone; index = automaton.shorter_match(index)) {
    const std::size_t size = automaton.secret(index).size();
    // Its widest reading could not reach before what is hidden already.
    if (size * kWidestForm <= end - start) break;
    start = std::min(start, start_of(text, automaton.secret(index), end));
  }
  return start;
}

std::string scrub_with(const Automaton& automaton, std::string text) {
  // The states that readings reach at each of the next few positions: a form
  // is at most kWidestForm bytes wide, so the slots never collide.
  constexpr std::size_t kSlots = 8;
  static_assert(kSlots > kWidestForm);
  std::array<std::vector<std::uint32_t>, kSlots> pending;
  std::vector<std::uint32_t> states;
  std::vector<Span> hidden;
  const std::string_view view = text;
  for (std::size_t at = 0; at < view.size(); ++at) {
    auto& here = pending[at % kSlots];
    states.assign(here.begin(), here.end());
    here.clear();
    states.push_back(Automaton::kRoot);  // a secret may begin at any position
    FormsAt forms;
    const std::size_t count = forms_at(view, at, forms);
    for (std::size_t k = 0; k < count; ++k) {
      auto& there = pending[forms[k].end % kSlots];
      for (std::uint32_t state : states) {
        const std::uint32_t next = automaton.step(state, forms[k].byte);
        if (next == Automaton::kRoot) continue;
        if (const std::uint32_t index = automaton.match(next); index != Automaton::kNone) {
          hidden.push_back({hidden_start(automaton, view, index, forms[k].end), forms[k].end});
        }
        // One entry per state: what follows depends on the state alone.
        if (std::find(there.begin(), there.end(), next) == there.end()) there.push_back(next);
      }
    }
  }
  if (hidden.empty()) return text;

  std::sort(hidden.begin(), hidden.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t i = 0; i < hidden.size();) {
    Span span = hidden[i++];
    while (i < hidden.size() && hidden[i].start < span.end) span.end = std::max(span.end, hidden[i++].end);
    out.append(view.substr(copied, span.start - copied));
    out += "***";
    copied = span.end;
  }
  out.append(view.substr(copied));
  return out;
}

// ---- The held secrets ------------------------------------------------------------

// The secrets of a process (or of one explicit list) and the automaton over
// them, rebuilt on the first scrub after a change.
class HeldSecrets {
 public:
  void add(std::string_view secret) {
    if (secret.size() < kShortestSecret) return;
    if (for_life_.emplace(secret).second) automaton_.reset();
  }

  void set_call_secret(std::string_view secret) {
    if (secret == call_secret_) return;
    automaton_.reset();                  // it points into the old one
    call_secret_ = std::string(secret);  // not assign(): the old one's storage goes too
  }

  std::string scrub(std::string text) {
    if (!automaton_) automaton_.emplace(sorted_secrets());
    if (automaton_->empty() || text.empty()) return text;
    return scrub_with(*automaton_, std::move(text));
  }

 private:
  std::vector<std::string_view> sorted_secrets() const {
    std::vector<std::string_view> secrets(for_life_.begin(), for_life_.end());
    if (call_secret_.size() >= kShortestSecret) secrets.push_back(call_secret_);
    std::sort(secrets.begin(), secrets.end());
    secrets.erase(std::unique(secrets.begin(), secrets.end()), secrets.end());
    return secrets;
  }

  std::unordered_set<std::string> for_life_;  // its strings never move: the automaton views them
  std::string call_secret_;
  std::optional<Automaton> automaton_;
};

std::mutex& secrets_mutex() {
  static std::mutex mutex;
  return mutex;
}

HeldSecrets& process_secrets() {
  static HeldSecrets secrets;
  return secrets;
}

}  // namespace

void remember_secret(std::string_view secret) {
  std::lock_guard lock(secrets_mutex());
  process_secrets().add(secret);
}

void remember_call_secret(std::string_view secret) {
  std::lock_guard lock(secrets_mutex());
  process_secrets().set_call_secret(secret);
}

std::string scrub_secrets(std::string text) {
  std::lock_guard lock(secrets_mutex());
  return process_secrets().scrub(std::move(text));
}

std::string scrub_secrets(std::string text, const std::vector<std::string>& secrets) {
  HeldSecrets held;
  for (const auto& secret : secrets) held.add(secret);
  return held.scrub(std::move(text));
}

}  // namespace mcp
