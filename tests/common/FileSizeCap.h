#pragma once

#include <csignal>
#include <sys/resource.h>

// Caps the size of the files this process may write, as a full disk would: a write past it fails (the
// signal it would raise is ignored meanwhile). The old limit and handler come back on restore() or on
// destruction, whichever is first.
struct FileSizeCap
{
    explicit FileSizeCap (rlim_t bytes)
    {
        if (::getrlimit (RLIMIT_FSIZE, &old) != 0)
            return;
        oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        active = true;
        rlimit small = old;
        small.rlim_cur = bytes;
        ok = ::setrlimit (RLIMIT_FSIZE, &small) == 0;
    }

    ~FileSizeCap() { restore(); }

    void restore()
    {
        if (! active)
            return;
        ::setrlimit (RLIMIT_FSIZE, &old);
        std::signal (SIGXFSZ, oldHandler);
        active = false;
    }

    bool ok = false; // the cap is in place

private:
    rlimit old {};
    void (*oldHandler) (int) = SIG_DFL;
    bool active = false;
};
