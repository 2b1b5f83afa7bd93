// Hiding the held secrets in a text.
//
// A text is read as every way of decoding it at once: at each position a byte
// stands for itself, and may also start an escape that stands for one byte
// ("+", "%XX", "%25XX", "\"", "\u00XX", …). A reading is a path of such forms
// through the text; a secret occurs where some reading spells it. The held
// secrets form one Aho–Corasick automaton, and the scan runs it along every
// reading at once, keeping for each position the states that readings reach
// there. Each occurrence's start is found apart, by walking its secret back
// along the readings that end where it ends (start_of); the union of the
// occurrences' ranges is hidden, each maximal run of overlapping ranges as one
// "***" (ranges that only touch stay apart).
//
// Invariants (the asserts name them):
//  1. Trie order. Nodes are numbered breadth first: a node's children are the
//     run of ids [child_begin_[node], child_begin_[node + 1]), with labels in
//     strictly ascending order, each numbered after its parent.
//  2. Failure links. fail_[node] is the node of the longest proper suffix of
//     the node's string, so it was numbered before it (the root fails to
//     itself); match_[node] is the longest secret that is a suffix of the
//     node's string, or kNone.
//  3. Suffix intervals. Node A's string is a suffix of node B's exactly when
//     tin_[A] <= tin_[B] < tout_[A] (A lies on B's chain of failure links).
//  4. Escape steps. For a byte that starts an escape and occurs in a secret,
//     escape_step_ holds step() from every node, so a reading that takes it
//     as a byte of its own steps in one look-up, never along failure links.
//  5. No dominated state. At a position, no live state's string is a suffix
//     of another's there: every occurrence it could still complete, the longer
//     one completes too, ending at the same place (the start is found apart).
//     So the states at a position are few, whatever the secrets' shape: a
//     self-repeating secret keeps one state per run, not one per start.
//  6. Slots. A state or a match waits in the slot of the position its form
//     ends at (p % kSlots); forms are at most kWidestForm bytes wide and
//     kSlots > kWidestForm, so a slot is empty when its position comes round.
//  7. Hidden ranges in order. Occurrences are taken in the order of their
//     ends; the ranges hidden so far are sorted and no two overlap (they may
//     touch).
//  8. Bounded work. Every step, failure link followed, comparison and step
//     of a walk back counts against kWorkPerByte per byte of text (plus
//     kWorkBase). On every text seen so far, a self-repeating secret among
//     them, the scan needs a small part of it and the result is the exact
//     union above. Should a text and secrets chosen together need more, the
//     rest of the text, from the earliest position an occurrence not yet
//     found could start, is hidden: the cost stays linear and no secret shows.
//  9. Held listings. The Page tokens of earlier listings hold at most
//     kEarlierListingsBudget bytes; the latest listing and the secrets held
//     for the process's life are never dropped.
#include "mcp/secrets.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <utility>

#include "base/utf8.h"

namespace mcp {
namespace {

constexpr std::size_t kWorkPerByte = 256;
constexpr std::size_t kWorkBase = std::size_t{1} << 16;

// ---- The written forms of one byte -------------------------------------------

// The widest form of one byte: "\u00XX".
constexpr std::size_t kWidestForm = 6;

// One written form of a byte in the text: the byte it stands for and where
// the form ends (it starts where it was read).
struct Form {
  unsigned char byte = 0;
  std::size_t end = 0;
};

// At most three forms start at any position: the byte itself and the escapes
// it may begin ("%25" is "%" too, "%2541" is "A").
using FormsAt = std::array<Form, 3>;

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
    std::size_t count = 1;
    if (auto byte = hex_at(text, at + 1, 2)) {
      forms[count++] = {static_cast<unsigned char>(*byte), at + 3};
      // A URL quoted inside a URL: "%25" is the "%" of the inner one.
      if (*byte == '%') {
        if (auto inner = hex_at(text, at + 3, 2)) forms[count++] = {static_cast<unsigned char>(*inner), at + 5};
      }
    }
    return count;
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

// The bytes that may start an escape; a reading may also take each as a byte.
constexpr std::array<unsigned char, 3> kEscapeBytes = {'%', '+', '\\'};

// Where the earliest reading of `secret` that ends at `end` begins. The scan
// found at least one; walking back byte by byte keeps every position a
// reading can have reached (a handful: forms are at most six bytes wide).
std::size_t start_of(std::string_view text, std::string_view secret, std::size_t end, std::size_t& work) {
  std::vector<std::size_t> reached{end};
  std::vector<std::size_t> before;
  for (std::size_t i = secret.size(); i-- > 0;) {
    const auto want = static_cast<unsigned char>(secret[i]);
    before.clear();
    for (std::size_t at : reached) {
      for (std::size_t width : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, kWidestForm}) {
        if (width > at) break;
        ++work;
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
  assert(!reached.empty() && "invariant 2: a secret found at its end is spelled by a reading that starts somewhere");
  return reached.empty() ? end : *std::min_element(reached.begin(), reached.end());
}

// ---- The automaton over the secrets' bytes -----------------------------------

// An Aho–Corasick automaton, built at once from a sorted set of secrets.
class Automaton {
 public:
  static constexpr std::uint32_t kRoot = 0;
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // `secrets`: sorted, without repeats, none empty; they must outlive the
  // automaton.
  explicit Automaton(std::vector<std::string_view> secrets) : secrets_(std::move(secrets)) {
    std::size_t bytes = 1;
    for (auto secret : secrets_) {
      bytes += secret.size();
      longest_ = std::max(longest_, secret.size());
    }
    label_.reserve(bytes);
    match_.reserve(bytes);
    child_begin_.reserve(bytes + 1);
    build_trie();
    link_failures();
    number_suffix_intervals();
  }

  bool empty() const { return secrets_.empty(); }
  std::size_t longest() const { return longest_; }

  // The state after `byte` in `state`; each failure link followed is work.
  std::uint32_t step(std::uint32_t state, unsigned char byte, std::size_t& work) const {
    ++work;
    if (!present_[byte]) return kRoot;
    if (const int k = escape_index_[byte]; k >= 0) return escape_step_[state * escape_count_ + k];
    return walk(state, byte, work);
  }

  // The longest secret that ends in `state` (its index), or kNone.
  std::uint32_t match(std::uint32_t state) const { return match_[state]; }

  // The next shorter secret that ends where secret `index` ends, or kNone.
  std::uint32_t shorter_match(std::uint32_t index) const { return match_[fail_[terminal_[index]]]; }

  std::string_view secret(std::uint32_t index) const { return secrets_[index]; }

  // Whether `shorter`'s string is a suffix of `longer`'s (invariant 3).
  bool is_suffix(std::uint32_t shorter, std::uint32_t longer) const {
    return tin_[shorter] <= tin_[longer] && tin_[longer] < tout_[shorter];
  }

 private:
  std::uint32_t walk(std::uint32_t state, unsigned char byte, std::size_t& work) const {
    for (;;) {
      std::uint32_t next = child(state, byte);
      if (next != kNone) return next;
      if (state == kRoot) return kRoot;
      assert(fail_[state] < state && "invariant 2: a failure link leads to a shorter string");
      state = fail_[state];
      ++work;
    }
  }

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
          assert((child_begin_.back() == label_.size() || label_.back() < byte) &&
                 "invariant 1: a node's children in ascending order");
          next_level.push_back({first, end});
          label_.push_back(byte);
          match_.push_back(kNone);
          present_[byte] = true;
          first = end;
        }
        ++node;
      }
      level.swap(next_level);
    }
    child_begin_.push_back(static_cast<std::uint32_t>(label_.size()));
  }

  // Each node's failure link is the longest proper suffix of its prefix that
  // is a node too; in breadth-first order the links a node needs are ready,
  // and so are the escape steps of the node it fails to.
  void link_failures() {
    for (unsigned char byte : kEscapeBytes) {
      if (present_[byte]) escape_index_[byte] = static_cast<int>(escape_count_++);
    }
    fail_.assign(label_.size(), kRoot);
    escape_step_.assign(label_.size() * escape_count_, kRoot);
    std::size_t unused = 0;
    for (std::uint32_t node = 0; node + 1 < child_begin_.size(); ++node) {
      for (unsigned char byte : kEscapeBytes) {
        const int k = escape_index_[byte];
        if (k < 0) continue;
        const std::uint32_t next = child(node, byte);
        escape_step_[node * escape_count_ + k] = next != kNone   ? next
                                                 : node == kRoot ? kRoot
                                                                 : escape_step_[fail_[node] * escape_count_ + k];
        // (Comparing with walk() here would cost the depth of every node.)
        assert((escape_step_[node * escape_count_ + k] == kRoot ||
                label_[escape_step_[node * escape_count_ + k]] == byte) &&
               "invariant 4: an escape byte's step enters a node by that byte");
      }
      for (std::uint32_t next = child_begin_[node]; next < child_begin_[node + 1]; ++next) {
        assert(next > node && "invariant 1: children numbered after their parent");
        if (node != kRoot) fail_[next] = step(fail_[node], label_[next], unused);
        assert(fail_[next] < next && "invariant 2: a failure link leads to a shorter string");
        if (match_[next] == kNone) match_[next] = match_[fail_[next]];
      }
    }
  }

  // Numbers the tree of failure links depth first: a node's interval
  // [tin_, tout_) holds the nodes whose strings end with its string.
  void number_suffix_intervals() {
    const auto count = static_cast<std::uint32_t>(label_.size());
    std::vector<std::uint32_t> first_child(count + 1, 0);
    for (std::uint32_t node = 1; node < count; ++node) ++first_child[fail_[node] + 1];
    for (std::uint32_t node = 0; node < count; ++node) first_child[node + 1] += first_child[node];
    std::vector<std::uint32_t> children(count > 0 ? count - 1 : 0);
    std::vector<std::uint32_t> filled(first_child.begin(), first_child.end() - 1);
    for (std::uint32_t node = 1; node < count; ++node) children[filled[fail_[node]]++] = node;

    tin_.assign(count, 0);
    tout_.assign(count, 0);
    std::uint32_t clock = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack{{kRoot, first_child[kRoot]}};  // node, next child
    tin_[kRoot] = clock++;
    while (!stack.empty()) {
      auto& [node, next] = stack.back();
      if (next < first_child[node + 1]) {
        const std::uint32_t child_node = children[next++];
        tin_[child_node] = clock++;
        stack.push_back({child_node, first_child[child_node]});
      } else {
        tout_[node] = clock;
        stack.pop_back();
      }
    }
  }

  std::vector<std::string_view> secrets_;
  std::size_t longest_ = 0;
  std::vector<std::uint32_t> child_begin_;  // node's children: [child_begin_[node], child_begin_[node + 1])
  std::vector<unsigned char> label_;        // the byte that leads to a node
  std::vector<std::uint32_t> fail_;
  std::vector<std::uint32_t> match_;     // the longest secret ending in a node's state
  std::vector<std::uint32_t> terminal_;  // the node each secret ends in
  std::vector<std::uint32_t> tin_, tout_;
  std::array<bool, 256> present_{};  // the bytes some secret holds
  std::array<int, 256> escape_index_ = [] {
    std::array<int, 256> none{};
    none.fill(-1);
    return none;
  }();
  std::size_t escape_count_ = 0;
  std::vector<std::uint32_t> escape_step_;  // node * escape_count_ + escape_index_[byte]
};

// ---- The scan -------------------------------------------------------------------

struct Span {
  std::size_t start, end;
};

// How many positions in each block of the text start an escape, and how much
// wider than a byte the widest of them is: a bound on how far back a reading
// of a given length can begin (each form widens it by at most that much).
class EscapeCounts {
 public:
  static constexpr std::size_t kBlock = 16;

  explicit EscapeCounts(std::string_view text) {
    if (text.find_first_of("%+\\") == std::string_view::npos) return;
    before_.assign(text.size() / kBlock + 2, 0);
    FormsAt forms;
    for (std::size_t at = 0; at < text.size(); ++at) {
      const std::size_t count = forms_at(text, at, forms);
      if (count == 1) continue;
      ++before_[at / kBlock + 1];
      widest_ = std::max(widest_, forms[count - 1].end - at - 1);
    }
    for (std::size_t block = 1; block < before_.size(); ++block) before_[block] += before_[block - 1];
  }

  // The earliest a reading of `bytes` forms that ends at `end` can start.
  std::size_t earliest_start(std::size_t end, std::size_t bytes) const {
    assert(end >= bytes && "invariant 6: every form is at least one byte wide");
    if (before_.empty()) return end - bytes;
    const std::size_t from = end > kWidestForm * bytes ? end - kWidestForm * bytes : 0;
    const std::size_t escapes = before_[(end + kBlock - 1) / kBlock] - before_[from / kBlock];
    const std::size_t widest = bytes + std::min(bytes, escapes) * widest_;
    return end > widest ? end - widest : 0;
  }

 private:
  std::vector<std::uint32_t> before_;  // before_[b]: escapes that start before block b; empty: none at all
  std::size_t widest_ = 0;             // the most an escape of this text widens a byte
};

// The ranges to hide, kept in order (invariant 7).
class HiddenRanges {
 public:
  bool empty() const { return ranges_.empty(); }
  const Span& last() const { return ranges_.back(); }
  const std::vector<Span>& ranges() const { return ranges_; }

  // A range that ends at or after every range added before.
  void add(Span span) {
    assert((ranges_.empty() || span.end >= ranges_.back().end) && "invariant 7: occurrences taken by their ends");
    if (ranges_.empty() || span.start >= ranges_.back().end) {
      ranges_.push_back(span);
      return;
    }
    Span& merged = ranges_.back();
    merged.start = std::min(merged.start, span.start);
    merged.end = span.end;
    while (ranges_.size() >= 2 && ranges_[ranges_.size() - 2].end > ranges_.back().start) {
      const Span joined{std::min(ranges_[ranges_.size() - 2].start, ranges_.back().start), ranges_.back().end};
      ranges_.pop_back();
      ranges_.back() = joined;
    }
    assert((ranges_.size() < 2 || ranges_[ranges_.size() - 2].end <= ranges_.back().start) &&
           "invariant 7: hidden ranges never overlap");
  }

 private:
  std::vector<Span> ranges_;
};

class Scan {
 public:
  Scan(const Automaton& automaton, std::string_view text) : automaton_(automaton), text_(text), escapes_(text) {
    budget_ = kWorkBase + kWorkPerByte * text.size();
  }

  std::vector<Span> run() {
    std::vector<std::uint32_t> states;
    for (std::size_t at = 0; at < text_.size(); ++at) {
      Slot& here = slots_[at % kSlots];
      take_matches(here, at);
      states.swap(here.states);
      here.states.clear();
      if (states.empty()) states.push_back(Automaton::kRoot);  // a secret may begin at any position
      keep_undominated(states);

      FormsAt forms;
      const std::size_t count = forms_at(text_, at, forms);
      for (std::size_t k = 0; k < count; ++k) {
        assert(forms[k].end - at <= kWidestForm && "invariant 6: a form fits before its slot comes round");
        Slot& there = slots_[forms[k].end % kSlots];
        for (std::uint32_t state : states) {
          const std::uint32_t next = automaton_.step(state, forms[k].byte, work_);
          if (next == Automaton::kRoot) continue;
          if (const std::uint32_t index = automaton_.match(next); index != Automaton::kNone) {
            add_once(there.matches, index);
          }
          add_once(there.states, next);  // what follows depends on the state alone
        }
      }
      states.clear();
      if (work_ > budget_) {
        hide_rest(at);
        return hidden_.ranges();
      }
    }
    take_matches(slots_[text_.size() % kSlots], text_.size());
    return hidden_.ranges();
  }

 private:
  // The states and the matches of readings whose last form ends at one
  // position (invariant 6).
  struct Slot {
    std::vector<std::uint32_t> states;
    std::vector<std::uint32_t> matches;  // the longest secret each reading found
  };
  static constexpr std::size_t kSlots = 8;
  static_assert(kSlots > kWidestForm);

  void add_once(std::vector<std::uint32_t>& list, std::uint32_t value) {
    work_ += list.size();
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
  }

  // Drops the states whose strings end the string of another state here.
  void keep_undominated(std::vector<std::uint32_t>& states) {
    if (states.size() < 2) return;
    work_ += states.size() * states.size();
    dominated_.assign(states.size(), false);
    for (std::size_t i = 0; i < states.size(); ++i) {
      for (std::size_t j = 0; j < states.size(); ++j) {
        if (i != j && automaton_.is_suffix(states[i], states[j])) dominated_[i] = true;
      }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
      if (!dominated_[i]) states[kept++] = states[i];
    }
    assert(kept > 0 && "invariant 5: the longest state at a position is never dominated");
    states.resize(kept);
    for (std::size_t i = 0; i < states.size(); ++i) {
      for (std::size_t j = 0; j < states.size(); ++j) {
        assert((i == j || !automaton_.is_suffix(states[i], states[j])) && "invariant 5: no dominated state");
      }
    }
  }

  // Hides the occurrences that end at `end`: for each secret a reading found
  // there, and the shorter secrets that end with it.
  void take_matches(Slot& slot, std::size_t end) {
    std::size_t start = end;  // the earliest start found for this end
    for (std::uint32_t longest : slot.matches) {
      for (std::uint32_t index = longest; index != Automaton::kNone; index = automaton_.shorter_match(index)) {
        ++work_;
        const std::size_t size = automaton_.secret(index).size();
        // Its widest reading could not reach before what is hidden already.
        if (size * kWidestForm <= end - start) break;
        // Inside the last hidden range and overlapping it whatever its start:
        // only the end moves, and so it is for every shorter secret.
        if (!hidden_.empty() && end - size < hidden_.last().end &&
            escapes_.earliest_start(end, size) >= hidden_.last().start) {
          hidden_.add({hidden_.last().start, end});
          break;
        }
        start = std::min(start, start_of(text_, automaton_.secret(index), end, work_));
        hidden_.add({start, end});
      }
    }
    slot.matches.clear();
  }

  // The work ran out at `at`: an occurrence not found yet ends after it and
  // starts no earlier than its widest reading allows.
  void hide_rest(std::size_t at) {
    const std::size_t reach = kWidestForm * automaton_.longest();
    const std::size_t from = at > reach ? at - reach : 0;
    hidden_.add({from, std::max(text_.size(), hidden_.empty() ? 0 : hidden_.last().end)});
  }

  const Automaton& automaton_;
  std::string_view text_;
  EscapeCounts escapes_;
  std::array<Slot, kSlots> slots_;
  std::vector<char> dominated_;
  HiddenRanges hidden_;
  std::size_t work_ = 0;
  std::size_t budget_ = 0;
};

std::string replace_ranges(std::string text, const std::vector<Span>& hidden) {
  if (hidden.empty()) return text;
  const std::string_view view = text;
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const Span& span : hidden) {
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

  void add_listing(const std::vector<std::string_view>& listing) {
    std::vector<std::string> kept;
    std::size_t bytes = 0;
    for (auto secret : listing) {
      if (secret.size() < kShortestSecret) continue;
      kept.emplace_back(secret);
      bytes += secret.size();
    }
    if (!listings_.empty() && listings_.back().secrets == kept) return;  // the same listing again
    automaton_.reset();                                                  // it points into the listings dropped below
    if (!listings_.empty()) earlier_bytes_ += listings_.back().bytes;
    listings_.push_back({std::move(kept), bytes});
    while (earlier_bytes_ > kEarlierListingsBudget) {
      earlier_bytes_ -= listings_.front().bytes;
      listings_.pop_front();
    }
    assert(earlier_bytes_ <= kEarlierListingsBudget && "invariant 9: earlier listings within their budget");
  }

  void set_call_secret(std::string_view secret) {
    if (secret == call_secret_) return;
    automaton_.reset();                  // it points into the old one
    call_secret_ = std::string(secret);  // not assign(): the old one's storage goes too
  }

  std::size_t bytes() const {
    std::size_t total = 0;
    for (auto secret : sorted_secrets()) total += secret.size();
    return total;
  }

  std::string scrub(std::string text) {
    if (!automaton_) automaton_.emplace(sorted_secrets());
    if (automaton_->empty() || text.empty()) return text;
    auto hidden = Scan(*automaton_, text).run();
    return replace_ranges(std::move(text), hidden);
  }

 private:
  struct Listing {
    std::vector<std::string> secrets;
    std::size_t bytes = 0;
  };

  std::vector<std::string_view> sorted_secrets() const {
    std::vector<std::string_view> secrets(for_life_.begin(), for_life_.end());
    for (const Listing& listing : listings_)
      secrets.insert(secrets.end(), listing.secrets.begin(), listing.secrets.end());
    if (call_secret_.size() >= kShortestSecret) secrets.push_back(call_secret_);
    std::sort(secrets.begin(), secrets.end());
    secrets.erase(std::unique(secrets.begin(), secrets.end()), secrets.end());
    return secrets;
  }

  std::unordered_set<std::string> for_life_;  // its strings never move: the automaton views them
  std::deque<Listing> listings_;              // the latest last; a listing's strings never move
  std::size_t earlier_bytes_ = 0;             // of every listing but the latest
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
  process_secrets().add(base::trim_unicode_white_space(secret));
}

void remember_listed_secrets(const std::vector<std::string_view>& listing) {
  std::lock_guard lock(secrets_mutex());
  process_secrets().add_listing(listing);
}

void remember_call_secret(std::string_view secret) {
  std::lock_guard lock(secrets_mutex());
  process_secrets().set_call_secret(secret);
}

std::size_t held_secret_bytes() {
  std::lock_guard lock(secrets_mutex());
  return process_secrets().bytes();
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
