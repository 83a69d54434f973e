#pragma once

#include "accountsets/DatabaseBackup.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace dm {
class TFormDM;
}

namespace accountsets {

// This computer's choices of the backup window ([Backup] of Default.ini).
struct BackupChoices {
    bool local = true;         // lx0: a folder of this computer
    bool copyToLocal = false;  // lx1: a remote backup is copied into the default folder too
    QString serverName;
    QString backupName;  // share of the server's backup folder
    QString backupPath;  // empty: <home>backup
};

// The work of the backup window apart from its widgets. Messages go through the Prompter.
class BackupRules {
public:
    explicit BackupRules(dm::TFormDM& dm);

    // Only a PostgreSQL account set may be backed up on the server's share.
    bool remoteAllowed() const;
    // An SQLite account set is always backed up locally.
    BackupChoices loadChoices() const;
    void saveChoices(const BackupChoices& choices);
    // <home>backup, without a trailing separator.
    QString defaultFolder() const;
    // "<account-set name>(<yyyymmdd of the work date>).bak".
    QString defaultFileName() const;

    // Backs up into the chosen folder and logs the backup in GG_LOG_BF; tells the outcome.
    // Answers the full path of the new backup, empty when none was made.
    QString Backup(const BackupChoices& choices, const QString& fileName,
                   const Progress& progress = {});

    // Keeps the current data before a step that replaces or deletes them: a backup in the
    // default folder named "<account-set name>(<occasion><yyyyMMddhhmmss>).bak", never the file
    // `keep`. Answers its path. Throws db::Error with `action` as purpose.
    QString automaticBackup(const QString& action, const QString& occasion,
                            const QString& keep = {}, const Progress& progress = {});

private:
    dm::TFormDM& m_dm;
};

// One row of the backup log.
struct BackupLogRow {
    qint64 rowId = 0;
    QDateTime time;
    QString file;
    QString machine;
    QString operatorCode;
    bool ticked = false;
};

// The work of the restore window apart from its widgets. Messages go through the Prompter.
class RestoreRules {
public:
    explicit RestoreRules(dm::TFormDM& dm);

    // The backup log in time order; with `clearTicks` every tick is cleared first.
    QList<BackupLogRow> readLog(bool clearTicks = true);
    void tick(qint64 rowId, bool ticked);
    void tickAll(bool ticked);

    // Asks, checks the file, takes an automatic backup of the current data into the default
    // folder, then restores; tells the outcome. True when the data were replaced.
    bool Restore(const QString& file, const Progress& progress = {});
    // The automatic backup taken by the last restore; empty when none was taken.
    const QString& automaticBackup() const { return m_automaticBackup; }

    // Asks, then deletes the ticked log rows and their files. Only regular ".bak" files are
    // deleted; other paths keep their file and are named afterwards.
    void DeleteTicked();

private:
    dm::TFormDM& m_dm;
    QString m_automaticBackup;
};

}  // namespace accountsets
