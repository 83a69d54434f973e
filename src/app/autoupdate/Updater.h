#pragma once

#include "app/autoupdate/FileDownload.h"

#include <QString>
#include <QUrl>

#include <chrono>

namespace autoupdate {

// What the update program reads from Default.ini in its home folder.
struct UpdateSettings {
    QString url;   // [Update1] URL, else [Update2] URL: the package, or the folder holding it
    QString path;  // [Update1] Path: the package's name inside the URL's folder, may be empty

    static UpdateSettings read(const QString& homeFolder);
    // The package's address: the URL, with Path taken relative to it when Path is set.
    QUrl packageUrl() const;
};

enum class Outcome {
    NoAddress,  // nothing set up: told how to get a newer version
    Declined,   // the user did not want the download
    Cancelled,  // stopped during the download
    Failed,     // unreachable, refused by the server, or not writable
    Refused,    // arrived, but without a matching checksum: deleted
    Verified,   // kept under filePath
};

struct UpdateResult {
    Outcome outcome = Outcome::Failed;
    QString filePath;  // where the verified package lies
    QString reason;    // why it failed or was refused
};

// The update program's whole run, without a window of its own: every message goes through
// ui::Prompter. Downloads the one package named by the settings into <home>/backup/ and keeps
// it only when its SHA-256 matches the one published beside it as <package URL>.sha256.
// Nothing downloaded is ever run or unpacked here.
class Updater {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{30000};

    explicit Updater(QString homeFolder);

    // How long the server may stay silent before the download gives up.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    UpdateResult run();

private:
    UpdateResult fetch(const QUrl& package, const QString& target);

    QString m_home;
    std::chrono::milliseconds m_timeout = defaultTimeout;
    Progress m_progress;
};

// The SHA-256 a checksum file publishes, raw: its first word as 64 hexadecimal digits, as
// sha256sum writes it. Empty when there is none.
QByteArray parseChecksum(const QString& text);

}  // namespace autoupdate
