#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace ini {

// A write to the ini file failed (folder missing, no permission, disk full).
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A settings file in the Windows ini format, read and written as the original programs did.
//
// Section and key names compare without letter case. Values are trimmed; a value enclosed in a
// matching pair of double or single quotes is read without them. Comments, blank and unknown
// lines and the order of sections and keys are kept when the file is written back.
//
// The file is read as UTF-8 (with or without a byte-order mark); a file that is not valid UTF-8
// is read as GBK, the encoding of old Chinese Windows files. It is always written as UTF-8.
//
// In the WriteThrough mode (the default, like the Windows API) every write that changes a value
// goes to disk at once, atomically. In the Buffered mode writes stay in memory until
// UpdateFile(). While nothing is pending, a file changed on disk by another object or program is
// read again before the next access, so two objects on one file do not undo each other's writes.
// In the ReadOnce mode (for files read whole, such as templates) the file is read when the object
// is made and never looked at again until UpdateFile(); writes wait as in the Buffered mode.
//
// Missing files, files past MaxFileSize, missing sections and unreadable lines give the defaults;
// reading never throws.
// Writes throw WriteError when the file cannot be written.
class IniFile {
public:
    enum class Mode { WriteThrough, Buffered, ReadOnce };
    // Far past any settings file or template.
    static constexpr qint64 MaxFileSize = qint64(64) << 20;

    explicit IniFile(const QString& fileName, Mode mode = Mode::WriteThrough);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    QString fileName() const;

    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    // Decimal, or hexadecimal after "0x" or "$"; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // A number (0 is false, any other true) or "true"/"false" in any letter case.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    // A decimal number with "." as separator.
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;
    // "yyyy-mm-dd" (also with "/" or "." and without leading zeros); a time after it is ignored.
    QDate ReadDate(const QString& section, const QString& key, const QDate& defaultValue) const;
    // "yyyy-mm-dd hh:nn:ss"; a date alone is midnight.
    QDateTime ReadDateTime(const QString& section, const QString& key,
                           const QDateTime& defaultValue) const;

    // Line breaks inside a value are written as blanks.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    // Writes "1" or "0".
    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteFloat(const QString& section, const QString& key, double value);
    void WriteDate(const QString& section, const QString& key, const QDate& value);
    void WriteDateTime(const QString& section, const QString& key, const QDateTime& value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // The keys of a section in file order; empty for a missing section.
    QStringList ReadSection(const QString& section) const;
    // "key=value" for each key of a section in file order.
    QStringList ReadSectionValues(const QString& section) const;
    // The section names in file order, as written in the file.
    QStringList ReadSections() const;

    // Removes a section with its keys and comments.
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // Writes pending changes of the Buffered mode; does nothing when nothing is pending.
    void UpdateFile();

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// The reason shown when `file` could not be written, naming it.
QString unwritableText(const IniFile& file);

}  // namespace ini
