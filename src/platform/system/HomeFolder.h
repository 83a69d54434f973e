#pragma once

#include <QString>
#include <QStringList>

namespace sys {

// The folder that takes the place of the original's program folder: Default.ini,
// PrintFormat.ini, data/ (the account-set directory zt.db and the account-set files),
// ShareDATA/, backup/, PrintFormatDJ/, PrintFormatBB/, Navigator/ and Sound/. Both programs
// share it.
class HomeFolder {
public:
    // The subfolders create() makes.
    static QStringList subfolders();

    // Chooses the folder: "--home DIR" or "--home=DIR" among the program arguments, else
    // $STOREKEEP_HOME, else "storekeep" in the user's data folder (~/.local/share).
    static QString resolvePath(const QStringList& arguments);
    static HomeFolder fromArguments(const QStringList& arguments);

    explicit HomeFolder(const QString& path);

    // Absolute, without a trailing "/".
    QString path() const { return m_path; }

    // Makes the folder and its subfolders; a new home folder is readable only by its user.
    // Throws sys::Error when a folder cannot be made.
    void create() const;

    // Makes the folder and its data/ folder readable by their user only (0700) when the folder
    // holds account sets or secrets (data/*.db, secrets.json). False when that cannot be done.
    bool restrictToUser() const;

    // Fills the folder from an installed data folder laid out like it, copying each file that
    // is not there yet; files already there are never overwritten. Copies are made writable
    // by the user only. Answers the number of files copied; throws sys::Error when one fails.
    int fillFrom(const QString& installedFolder) const;

    // The file a path from a setting or the original's code means: "\" is read as "/", a
    // relative path is taken inside the home folder and matched without letter case against
    // what is there ("DATA\x.db" finds "data/x.db"); an absolute path stays as it is.
    QString filePath(const QString& settingsPath) const;

private:
    QString m_path;
};

}  // namespace sys
