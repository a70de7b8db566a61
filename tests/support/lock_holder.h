// Another process that holds the folder lock of a game folder, as a second
// launcher would: a forked child that takes the lock and keeps it until it
// is killed, or until this process ends (it then ends by itself).
#pragma once

#include <string>

#include <sys/types.h>

class TLockHolder {
public:
    // Returns once the child holds the lock; throws std::runtime_error when it
    // cannot take it within half a minute.
    explicit TLockHolder(const std::string& folder);
    ~TLockHolder();  // kills the child if it still runs
    TLockHolder(const TLockHolder&) = delete;
    TLockHolder& operator=(const TLockHolder&) = delete;

    // Ends the child with SIGKILL, as a launcher killed mid-update ends, and reaps it.
    void Kill();

private:
    pid_t child = -1;
    int keepAlive = -1;  // the child lives while this end is open
};
