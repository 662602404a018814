#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes a folder unwritable while it lives: by its mode for a normal user, and by the immutable flag when the
// tests run as root (root writes past the mode). isReadOnly() is false when neither could be set.
class ScopedReadOnlyFolder
{
public:
    explicit ScopedReadOnlyFolder (const juce::File& folder) : path (folder.getFullPathName())
    {
        if (::geteuid() != 0)
        {
            readOnly = ::chmod (path.toRawUTF8(), 0555) == 0;
            return;
        }
        fd = ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
        {
            oldFlags = flags;
            flags |= FS_IMMUTABLE_FL;
            readOnly = immutable = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }

    ~ScopedReadOnlyFolder()
    {
        if (immutable)
            ::ioctl (fd, FS_IOC_SETFLAGS, &oldFlags);
        else if (readOnly)
            ::chmod (path.toRawUTF8(), 0755);
        if (fd >= 0)
            ::close (fd);
    }

    bool isReadOnly() const noexcept { return readOnly; }

private:
    juce::String path;
    int fd = -1, oldFlags = 0;
    bool readOnly = false, immutable = false;
    JUCE_DECLARE_NON_COPYABLE (ScopedReadOnlyFolder)
};
