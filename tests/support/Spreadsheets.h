#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace testsupport {

// LibreOffice's program, empty when it is not installed (tests that need it skip then).
QString officeProgram();

// Converts `files` with LibreOffice into `format` ("xls", "xlsx", "csv:<filter>:<options>") in
// `folder`, with a profile of its own. CSV files (all or none of `files`) are read as UTF-8 with ISO dates recognised and
// the columns in `textColumns` (1-based) kept as text; a CSV file's name becomes the sheet's.
// Answers LibreOffice's complaint, empty when every file was converted.
QString convertWithOffice(const QStringList& files, const QString& format, const QString& folder,
                          const QList<int>& textColumns = {});

// Workbooks made by a real spreadsheet program: each CSV text given as <name>.csv becomes
// <name>.xls and <name>.xlsx, whose one sheet is called <name>. LibreOffice takes seconds, so
// the workbooks are kept in the build folder under a digest of what they are made of, for every
// test process that asks for the same ones.
class OfficeWorkbooks {
public:
    OfficeWorkbooks(const QList<std::pair<QString, QByteArray>>& csvFiles,
                    const QList<int>& textColumns = {});
    QString path(const QString& fileName) const;
    // Why the workbooks could not be made; empty when they were.
    const QString& failure() const { return m_failure; }

private:
    QString m_folder;
    QString m_failure;
};

}  // namespace testsupport
