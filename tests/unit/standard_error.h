#pragma once
// What the test program writes on standard error while a function runs.
#include <unistd.h>

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

namespace testing_support {

// What the program writes on standard error while `f` runs (at most a pipe's
// buffer, 64 KiB on Linux and macOS).
template <typename F>
std::string standard_error_of(F f) {
  int pipe_fds[2];
  EXPECT_EQ(::pipe(pipe_fds), 0);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(pipe_fds[1], STDERR_FILENO);
  ::close(pipe_fds[1]);
  f();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::string captured;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    captured.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  return captured;
}

}  // namespace testing_support
