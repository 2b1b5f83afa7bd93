#pragma once
// The answers a fake client gives, in order: each call takes the next one,
// and an error text once the script has run out.
#include <deque>
#include <expected>
#include <string>
#include <utility>

namespace testing_support {

template <class Value>
struct ScriptedAnswers {
  std::deque<std::expected<Value, std::string>> answers;

  std::expected<Value, std::string> next() {
    if (answers.empty()) return std::unexpected(std::string("no answer queued"));
    auto answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
};

}  // namespace testing_support
