#pragma once
#include "mcp/server.h"

namespace mcp {

// Serves newline-delimited JSON-RPC on standard input and output until input
// ends, a read fails or a write fails.
void serve_stdio(const Server& server);

// The same loop over any pair of descriptors (tests and fuzzing use pipes).
void serve_fds(const Server& server, int in_fd, int out_fd);

// Ignore SIGPIPE so that writing to a closed output fails instead of killing us.
void ignore_broken_pipe();

}  // namespace mcp
