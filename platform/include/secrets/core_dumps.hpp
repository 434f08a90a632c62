#pragma once
// Keeps a program that holds secrets (API keys, Wi-Fi passwords, typed
// account passwords) out of core files: no core file of any size, and the
// process not dumpable, which stops a dump also where cores go to a handler
// program and keeps other processes of the user from reading its memory.
//
// Only the process's own /proc files stay readable to it (and to root), as
// the sanitizers and every self-read need. Children inherit the core limit;
// a program they start is dumpable again.

#include <expected>
#include <string>

namespace secrets {

// Sets the core limit, soft and hard, to 0 and the process not dumpable.
// Only system calls on success, so a forked child may call it. Fails with
// the call that failed.
std::expected<void, std::string> forbid_core_dumps();

} // namespace secrets
