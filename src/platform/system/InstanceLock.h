#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace sys {

// One running copy per program and role, as the original's named mutex: a lock file in the
// home folder named after ProgramName and the role ("澜汇书店-后台"). The lock is held until
// unlock() or destruction; the lock of a process that died without releasing it is taken over.
class InstanceLock {
public:
    InstanceLock(const QString& folder, const QString& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this object now holds the lock; false while another live process (or another
    // object in this one) holds it, or when the lock file cannot be written.
    bool tryLock();
    void unlock();
    bool isLocked() const;
    QString fileName() const { return m_fileName; }

private:
    QString m_fileName;
    std::unique_ptr<QLockFile> m_lock;
};

}  // namespace sys
