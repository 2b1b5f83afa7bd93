#include "aux_bins/lorekeep/child_process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <span>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lorekeep {
namespace {

constexpr std::size_t kReadSize = 65536;

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  bool open() {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    read_end = fds[0];
    write_end = fds[1];
    // Our ends must not leak into the child (or any later child).
    ::fcntl(read_end, F_SETFD, FD_CLOEXEC);
    ::fcntl(write_end, F_SETFD, FD_CLOEXEC);
    return true;
  }
  void close_read() {
    if (read_end >= 0) ::close(read_end);
    read_end = -1;
  }
  void close_write() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
  }
  ~Pipe() {
    close_read();
    close_write();
  }
};

// Bytes read from a pipe, kept as a list of blocks until the end: growing
// one string would copy everything read so far at each growth and briefly
// hold it twice or three times. Joining frees each block once copied, so the
// joined text and the blocks never add up to much more than the text.
class BlockBuffer {
 public:
  // Room for the next read: what is left of the last block, or a new one.
  std::span<char> space() {
    if (blocks_.empty() || blocks_.back().used == blocks_.back().size) {
      blocks_.push_back(Block{std::make_unique_for_overwrite<char[]>(kBlockSize), kBlockSize, 0});
    }
    Block& last = blocks_.back();
    return {last.data.get() + last.used, last.size - last.used};
  }
  void commit(std::size_t count) {
    blocks_.back().used += count;
    total_ += count;
  }
  std::string take() {
    std::string joined;
    joined.resize_and_overwrite(total_, [this](char* out, std::size_t size) {
      std::size_t at = 0;
      for (Block& block : blocks_) {
        std::memcpy(out + at, block.data.get(), block.used);
        at += block.used;
        block.data.reset();
      }
      return std::min(at, size);
    });
    blocks_.clear();
    total_ = 0;
    return joined;
  }

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t size;
    std::size_t used;
  };
  std::vector<Block> blocks_;
  std::size_t total_ = 0;
};

// Reads both pipes until each reaches its end; reading them together keeps a
// child that fills one pipe from blocking while we wait on the other.
void drain(Pipe& out, Pipe& err, ProcessOutput& output) {
  std::array<pollfd, 2> fds{pollfd{out.read_end, POLLIN, 0}, pollfd{err.read_end, POLLIN, 0}};
  std::array<BlockBuffer, 2> sinks;
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      std::span<char> room = sinks[i].space();
      ssize_t got = ::read(fds[i].fd, room.data(), std::min(room.size(), kReadSize));
      if (got > 0) {
        sinks[i].commit(static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  output.standard_output = sinks[0].take();
  output.standard_error = sinks[1].take();
}

bool is_executable_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::string> absolute_search_path(std::string_view search_path) {
  std::vector<std::string> directories;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(search_path.find(':', start), search_path.size());
    const std::string_view entry = search_path.substr(start, end - start);
    if (!entry.empty() && entry.front() == '/') directories.emplace_back(entry);
    if (end == search_path.size()) return directories;
    start = end + 1;
  }
}

std::optional<std::string> find_program(std::string_view name, const std::vector<std::string>& directories) {
  for (const std::string& directory : directories) {
    std::string candidate = directory;
    if (candidate.back() != '/') candidate += '/';
    candidate.append(name);
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<ProcessOutput> run_captured(const std::string& program, const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& environment) {
  if (arguments.empty()) return std::nullopt;
  Pipe out;
  Pipe err;
  if (!out.open() || !err.open()) return std::nullopt;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write_end, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write_end, STDERR_FILENO);

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  // The child starts as if from a shell: SIGPIPE at its default (this
  // program ignores it, and an ignored signal stays ignored across exec),
  // and, where the system can, no descriptor but the three set above.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t default_signals;
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &default_signals);
  short flags = POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_CLOEXEC_DEFAULT
  flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
  posix_spawnattr_setflags(&attributes, flags);

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) return std::nullopt;

  out.close_write();
  err.close_write();
  ProcessOutput output;
  drain(out, err, output);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  output.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return output;
}

}  // namespace lorekeep
