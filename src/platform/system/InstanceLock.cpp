#include "platform/system/InstanceLock.h"

#include <QDir>
#include <QLockFile>

namespace sys {

namespace {

QString lockFileName(const QString& folder, QString name)
{
    // The program name comes from a setting and must not reach outside the folder.
    for (const QChar bad : {u'/', u'\\', u':'})
        name.replace(bad, u'_');
    return QDir(folder).absoluteFilePath(name + QStringLiteral(".lock"));
}

}  // namespace

InstanceLock::InstanceLock(const QString& folder, const QString& name)
    : m_fileName(lockFileName(folder, name)), m_lock(std::make_unique<QLockFile>(m_fileName))
{
    // Never stale by age: only a holder that is no longer running gives the lock up.
    m_lock->setStaleLockTime(0);
}

InstanceLock::~InstanceLock() = default;

bool InstanceLock::tryLock()
{
    return m_lock->isLocked() || m_lock->tryLock(0);
}

void InstanceLock::unlock()
{
    m_lock->unlock();
}

bool InstanceLock::isLocked() const
{
    return m_lock->isLocked();
}

}  // namespace sys
