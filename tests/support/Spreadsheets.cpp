/*
 * Converts files by running LibreOffice without a window, and keeps workbooks made from CSV texts
 * in a cache in the build folder. The cache folder's name is a digest of the file names, texts and
 * text columns, so changed input gets a new folder. New workbooks are made in a temporary folder
 * and appear under the final name by a rename.
 */
#include "support/Spreadsheets.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace testsupport {

QString officeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QString convertWithOffice(const QStringList& files, const QString& format, const QString& folder,
                          const QList<int>& textColumns)
{
    const QString office = officeProgram();
    if (office.isEmpty())
        return QStringLiteral("LibreOffice is not installed");
    QStringList columnFormats;
    // Column and format go in pairs: columns 3 and 5 become "3/2/5/2" once joined, where 2 stands
    // for text.
    for (const int column : textColumns)
        columnFormats << QStringLiteral("%1/2").arg(column);
    QProcess convert;
    convert.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folder);  // a profile of its own, no user settings
    convert.setProcessEnvironment(env);
    QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--norestore")};
    // The first file decides for the whole call, so CSV files cannot be mixed with others. In the
    // filter options 44 and 34 are the character codes of the comma and the double quote.
    if (!files.isEmpty() && files.first().endsWith(QLatin1String(".csv"))) {
        arguments << QStringLiteral("--infilter=CSV:44,34,76,1,%1,0,false,true")
                         .arg(columnFormats.join(u'/'));
    }
    arguments << QStringLiteral("--convert-to") << format << QStringLiteral("--outdir") << folder
              << files;
    convert.start(office, arguments);
    if (!convert.waitForFinished(180000))
        return QStringLiteral("LibreOffice did not finish");
    // "csv:<filter>:<options>" names the filter too; the part before the first colon is the file
    // suffix.
    const QString suffix = format.section(u':', 0, 0);
    for (const QString& file : files) {
        const QString made = QDir(folder).filePath(QFileInfo(file).completeBaseName() +
                                                   QLatin1Char('.') + suffix);
        // Success is judged by the files made, not by the exit code; what the program printed
        // becomes the complaint.
        if (!QFileInfo::exists(made))
            return QString::fromUtf8(convert.readAllStandardError() + convert.readAllStandardOutput());
    }
    return {};
}

OfficeWorkbooks::OfficeWorkbooks(const QList<std::pair<QString, QByteArray>>& csvFiles,
                                 const QList<int>& textColumns)
{
    QCryptographicHash digest(QCryptographicHash::Sha1);
    // The zero bytes mark where name and text end; without them "ab" with "c" and "a" with "bc"
    // would give the same digest.
    for (const auto& [name, text] : csvFiles)
        digest.addData(name.toUtf8() + '\0' + text + '\0');
    for (const int column : textColumns)
        digest.addData(QByteArray::number(column) + ',');
    const QString kept = QStringLiteral(STOREKEEP_BINARY_DIR "/office-workbooks");
    m_folder = kept + QLatin1Char('/') + QString::fromLatin1(digest.result().toHex());
    // A folder under this name is complete, because it got the name by the rename below.
    if (QFileInfo::exists(m_folder))
        return;
    // Made beside the final folder and renamed into place, so that a test process running at
    // the same time never sees half of them; the first one made wins.
    QDir().mkpath(kept);
    QTemporaryDir making(kept + QStringLiteral("/making-XXXXXX"));
    QStringList files;
    for (const auto& [name, text] : csvFiles) {
        QFile file(making.filePath(name + QStringLiteral(".csv")));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            m_failure += QStringLiteral("cannot write ") + file.fileName();
        files << file.fileName();
    }
    for (const char* format : {"xls", "xlsx"})
        m_failure += convertWithOffice(files, QString::fromLatin1(format), making.path(), textColumns);
    // The rename also fails when another process was first; its folder has the same digest and
    // serves as well. After a failed conversion nothing is renamed, so the next run tries again.
    if (m_failure.isEmpty() && !QDir().rename(making.path(), m_folder) && !QFileInfo::exists(m_folder))
        m_failure = QStringLiteral("cannot keep the workbooks in ") + m_folder;
}

QString OfficeWorkbooks::path(const QString& fileName) const
{
    return QDir(m_folder).filePath(fileName);
}

}  // namespace testsupport
