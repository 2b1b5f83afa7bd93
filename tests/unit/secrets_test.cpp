// The secret scrub against chosen shapes: its cost, the secrets it holds, the
// forms of a token as Meta reads it, and its result against a plain search
// over every reading of small texts.
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mcp/secrets.h"

namespace {

double cpu_seconds_of_this_thread() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The least CPU time of this thread over a few scrubs (the least is the one a
// busy machine disturbed least); each result must be `expected`.
double least_seconds(const std::string& text, const std::vector<std::string>& secrets, const std::string& expected) {
  double least = 1e9;
  for (int i = 0; i < 3; ++i) {
    const double begin = cpu_seconds_of_this_thread();
    const std::string out = mcp::scrub_secrets(text, secrets);
    least = std::min(least, cpu_seconds_of_this_thread() - begin);
    EXPECT_EQ(out, expected);
  }
  return least;
}

std::string random_letters(std::size_t count, std::uint64_t& seed) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    out += kAlphabet[(seed >> 33) % (sizeof kAlphabet - 1)];
  }
  return out;
}

// A secret that repeats itself (a Page token of one letter, a Page name of the
// same letter) costs what a random secret of the same length costs, raw or
// written through escapes.
TEST(ScrubCost, DoesNotDependOnTheSecretsShape) {
  constexpr std::size_t kSecret = 600;
  constexpr std::size_t kText = 60000;
  std::uint64_t seed = 11;
  const std::string token = random_letters(kSecret, seed);
  const std::string around = random_letters(kText, seed);
  const std::string random_text = "name: " + around.substr(0, kText / 2) + token + around.substr(kText / 2) + "\n";
  const std::string random_expected = "name: " + around.substr(0, kText / 2) + "***" + around.substr(kText / 2) + "\n";
  const double random_cost = least_seconds(random_text, {token}, random_expected);

  const std::string repeating(kSecret, 'a');
  const double raw_cost = least_seconds("name: " + std::string(kText, 'a') + "\n", {repeating}, "name: ***\n");
  std::string escaped;
  for (std::size_t i = 0; i < kText / 3; ++i) escaped += i % 2 == 0 ? "%61" : "a";
  const double escaped_cost = least_seconds("name: " + escaped + "\n", {repeating}, "name: ***\n");

  EXPECT_LT(raw_cost, 8 * random_cost) << raw_cost << " s against " << random_cost << " s";
  EXPECT_LT(escaped_cost, 8 * random_cost) << escaped_cost << " s against " << random_cost << " s";
}

// A text and secrets chosen together to keep many readings apart (a secret
// that begins inside the escape a run of escapes repeats) still never show:
// what the scan cannot afford is hidden.
TEST(ScrubCost, WhatTheWorkCannotReachIsHidden) {
  const std::string before(4000, '.');
  std::string text = before;
  for (int i = 0; i < 3000; ++i) text += "%41";
  const std::string out = mcp::scrub_secrets(text, {"41" + std::string(400, 'A')});
  EXPECT_EQ(out.find("41"), std::string::npos) << out.substr(before.size() - 100, 200);
  EXPECT_EQ(out.substr(0, 1000), before.substr(0, 1000));
  EXPECT_EQ(out.substr(out.size() - 3), "***");
}

// The token as Meta reads it: white space around it is no part of it, and a
// URL quoted inside a URL writes a byte as "%25XX".
TEST(ScrubForms, PaddedTokenAndOneMoreLevelOfPercentEncoding) {
  mcp::remember_secret(" \tpadded-user-token-93Kx/q \n");
  EXPECT_EQ(mcp::scrub_secrets("echo padded-user-token-93Kx/q!"), "echo ***!");
  EXPECT_EQ(mcp::scrub_secrets("echo \tpadded-user-token-93Kx/q \n!"), "echo***!");  // the padded form, as read
  const std::pair<const char*, const char*> cases[] = {
      {"u=padded-user-token-93Kx%252Fq&", "u=***&"},                               // the "/" quoted twice
      {"u=padded-user-token-93Kx%252fq&", "u=***&"},                               // lower-case hex
      {"u=%2570added-user-token-93Kx%2Fq&", "u=***&"},                             // both levels in one echo
      {"u=padded-user-token-93Kx%25252Fq&", "u=padded-user-token-93Kx%25252Fq&"},  // three levels: not read
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(mcp::scrub_secrets(text), expected) << text;
}

// The user token is held for life; a listing's secrets until the next one,
// and earlier listings only within a fixed budget, however many come.
TEST(HeldSecrets, ListingsBeyondTheBudgetAreDropped) {
  mcp::remember_secret("user-token-held-for-life-0001");
  std::uint64_t seed = 3;
  constexpr std::size_t kTokens = 2000;
  constexpr std::size_t kTokenBytes = 200;
  const std::size_t before = mcp::held_secret_bytes();
  std::vector<std::string> latest;
  for (int listing = 0; listing < 12; ++listing) {
    latest.clear();
    for (std::size_t i = 0; i < kTokens; ++i) latest.push_back(random_letters(kTokenBytes, seed));
    mcp::remember_listed_secrets(std::vector<std::string_view>(latest.begin(), latest.end()));
    EXPECT_LE(mcp::held_secret_bytes(), before + kTokens * kTokenBytes + mcp::kEarlierListingsBudget);
  }
  EXPECT_EQ(mcp::scrub_secrets("echo " + latest.front() + " " + latest.back()), "echo *** ***");
  EXPECT_EQ(mcp::scrub_secrets("echo user-token-held-for-life-0001"), "echo ***");
  // The same listing again changes nothing.
  const std::size_t held = mcp::held_secret_bytes();
  mcp::remember_listed_secrets(std::vector<std::string_view>(latest.begin(), latest.end()));
  EXPECT_EQ(mcp::held_secret_bytes(), held);
}

// ---- Against a plain search over every reading ---------------------------------

// Every (byte, end) a form starting at `at` stands for, written apart from the
// scrub's own reader: raw, "+", "%XX", "%25XX", JSON's short escapes and \u00XX.
std::vector<std::pair<unsigned char, std::size_t>> plain_forms(std::string_view text, std::size_t at) {
  auto hex = [&](std::size_t from, std::size_t count) -> std::optional<unsigned> {
    if (from + count > text.size()) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      const char c = text[i];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    return value;
  };
  std::vector<std::pair<unsigned char, std::size_t>> forms{{static_cast<unsigned char>(text[at]), at + 1}};
  if (text[at] == '+') forms.push_back({' ', at + 1});
  if (text[at] == '%') {
    if (auto byte = hex(at + 1, 2)) forms.push_back({static_cast<unsigned char>(*byte), at + 3});
    if (text.substr(at + 1, 2) == "25") {
      if (auto byte = hex(at + 3, 2)) forms.push_back({static_cast<unsigned char>(*byte), at + 5});
    }
  }
  if (text[at] == '\\' && at + 1 < text.size()) {
    const std::string_view shorts = "\"\"\\\\//b\bf\fn\nr\rt\t";
    for (std::size_t i = 0; i < shorts.size(); i += 2) {
      if (text[at + 1] == shorts[i]) forms.push_back({static_cast<unsigned char>(shorts[i + 1]), at + 2});
    }
    if (text[at + 1] == 'u') {
      if (auto code = hex(at + 2, 4); code && *code < 0x80)
        forms.push_back({static_cast<unsigned char>(*code), at + 6});
    }
  }
  return forms;
}

// Every secret spelled by some reading from every start; overlapping ranges
// joined, touching ones apart.
std::string plain_scrub(const std::string& text, const std::vector<std::string>& secrets) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (std::size_t start = 0; start < text.size(); ++start) {
    for (const auto& secret : secrets) {
      if (secret.size() < mcp::kShortestSecret) continue;
      std::vector<std::size_t> reached{start};
      for (char want : secret) {
        std::vector<std::size_t> next;
        for (std::size_t at : reached) {
          if (at >= text.size()) continue;
          for (auto [byte, end] : plain_forms(text, at)) {
            if (byte == static_cast<unsigned char>(want) && std::find(next.begin(), next.end(), end) == next.end()) {
              next.push_back(end);
            }
          }
        }
        reached.swap(next);
      }
      for (std::size_t end : reached) ranges.push_back({start, end});
    }
  }
  std::sort(ranges.begin(), ranges.end());
  std::string out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < ranges.size();) {
    auto [first, last] = ranges[i++];
    while (i < ranges.size() && ranges[i].first < last) last = std::max(last, ranges[i++].second);
    out += text.substr(copied, first - copied) + "***";
    copied = last;
  }
  return out + text.substr(copied);
}

// Small texts and secrets over the bytes that escapes are made of, in every
// mix: the scrub hides exactly what a search over every reading finds.
TEST(ScrubAgainstEveryReading, SmallRandomTextsAndSecrets) {
  static constexpr char kBytes[] = "aA12%5+ \\u0\"/n";
  std::uint64_t seed = 29;
  auto pick = [&](std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      out += kBytes[(seed >> 33) % (sizeof kBytes - 1)];
    }
    return out;
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::string> secrets;
    for (int i = 0; i < 1 + round % 3; ++i) secrets.push_back(pick(8 + (round + i) % 5));
    // Texts that hold a secret written in some mix of its forms, and noise.
    std::string text = pick(round % 7);
    for (char c : secrets[round % secrets.size()]) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      static constexpr const char* kHex = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(c);
      switch ((seed >> 40) % 5) {
        case 1: text += std::string("%") + kHex[byte >> 4] + kHex[byte & 15]; break;
        case 2: text += std::string("%25") + kHex[byte >> 4] + kHex[byte & 15]; break;
        case 3: text += std::string("\\u00") + kHex[byte >> 4] + kHex[byte & 15]; break;
        default: text += c;
      }
    }
    text += pick(round % 11);
    ASSERT_EQ(mcp::scrub_secrets(text, secrets), plain_scrub(text, secrets)) << "text " << text;
  }
}

}  // namespace
