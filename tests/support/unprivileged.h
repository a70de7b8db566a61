// Runs a piece of a test as the unprivileged user nobody, in a forked child,
// where permission bits and process limits apply as they do for a player.
#pragma once

#include <functional>

// The child's result: the body's value (0 to 255), or CANNOT_DROP when the
// child could not become nobody (always on Windows, where a process cannot). Standard output captured by the caller is shared.
constexpr int CANNOT_DROP = 255;
int RunAsNobody(const std::function<int()>& body);

// The body as RunAsNobody runs it, with no new process or thread allowed to
// the user (a limit that root would pass); CANNOT_DROP also when the limit
// cannot be set.
int RunAsNobodyWithoutNewThreads(const std::function<int()>& body);
