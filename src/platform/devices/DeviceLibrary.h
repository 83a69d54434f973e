#pragma once

#include <QString>
#include <QStringList>

namespace devices {

// A vendor device library loaded by file name at run time: first from the folders PortPaths
// lists, then from the program folder, then by the bare name (the loader's own search path).
// Unloaded when the object goes.
class DeviceLibrary {
public:
    DeviceLibrary() = default;
    ~DeviceLibrary();
    DeviceLibrary(const DeviceLibrary&) = delete;
    DeviceLibrary& operator=(const DeviceLibrary&) = delete;

    // False when no candidate could be loaded; errorText() then tells why.
    bool load(const QString& fileName);
    bool isLoaded() const { return m_handle != nullptr; }
    void unload();
    QString errorText() const { return m_error; }
    QString fileName() const { return m_fileName; }

    // The address of an export, or null when the library lacks it.
    void* symbol(const char* name) const;

    // Typed lookup: `Function` is a function type such as int(const char*).
    template <typename Function>
    Function* function(const char* name) const
    {
        return reinterpret_cast<Function*>(symbol(name));
    }

private:
    void* m_handle = nullptr;
    QString m_fileName;
    QString m_error;
};

}  // namespace devices
