/*
 * Opens a shared library from the first candidate path that works and hands out the addresses of
 * its exports. An object holds one handle at a time: load drops the previous one first and the
 * destructor drops the last, so an address from symbol is good only until the next load or unload.
 */
#include "platform/devices/DeviceLibrary.h"

#include "platform/devices/PortPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace devices {

DeviceLibrary::~DeviceLibrary()
{
    unload();
}

bool DeviceLibrary::load(const QString& fileName)
{
    unload();
    QStringList candidates;
    for (const QString& folder : PortPaths::current().libraryFolders())
        candidates << QDir(folder).filePath(fileName);
    // applicationDirPath needs an application object, so this candidate is left out without one.
    if (QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
    candidates << fileName;

    m_error.clear();
    for (const QString& candidate : candidates) {
        // A path with a folder is only tried when the file is there; the bare name goes to the
        // loader's search.
        if (candidate.contains(QLatin1Char('/')) && !QFileInfo::exists(candidate))
            continue;
        m_handle = dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle) {
            m_fileName = candidate;
            return true;
        }
        m_error = QString::fromLocal8Bit(dlerror());
    }
    // Still empty when the candidates were all skipped as absent, which takes a fileName that
    // itself contains a slash.
    if (m_error.isEmpty())
        m_error = fileName;
    return false;
}

void DeviceLibrary::unload()
{
    if (m_handle)
        dlclose(m_handle);
    m_handle = nullptr;
    m_fileName.clear();
}

void* DeviceLibrary::symbol(const char* name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

}  // namespace devices
