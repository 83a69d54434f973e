#pragma once

#include "platform/data/Dataset.h"

#include <QDateTime>
#include <QString>

class QObject;

namespace dm {
class TFormDM;
}

namespace admin {

// Documents (GG_PZ, "PrintFormatDJ") or reports (GG_BB, "PrintFormatBB").
enum class FormatKind { Documents, Reports };

// Class names the format windows open their designers by.
inline constexpr const char* ReceiptTemplateEditorClass = "TFormSetupXPFormat";
inline constexpr const char* ReportDesignerClass = "ReportDesigner";

// "<home>PrintFormatDJ/自定义打印格式/<FullName>/" (PrintFormatBB for reports); empty when the
// stored full name is not a plain name (sys::isPlainFileName) or leads out by a link.
QString ownFormatFolder(const QString& programFolder, FormatKind kind, const QString& fullName);

// The file of a format row: a FileName with "\" or "/" is a full path, a bare one names a file
// in the own-format folder. Empty when FileName is empty or a bare name does not stay inside
// that folder.
QString formatFilePath(const QString& programFolder, FormatKind kind, const QString& fullName,
                       const QString& fileName);

enum class Designer { Report, ReceiptTemplate };

// ".frf" and ".rmf" open the report designer; any other file the receipt template editor for
// documents, the report designer for reports.
Designer designerFor(const QString& path, FormatKind kind);

// Opens the designer of a format file modally (by its class name, argument "FileName"). A
// stored name that leaves its folder, or a missing file, is told instead
// ("<FullName>格式文件(<path>)不存在！"). Answers whether a designer was opened.
bool openFormatDesigner(const QString& programFolder, FormatKind kind, const QString& fullName,
                        const QString& fileName, QObject* owner);

// Asks for a format file in the shared open dialog, starting in the own-format folder (made
// when missing); the chosen full path, or empty when cancelled.
QString chooseFormatFile(const QString& programFolder, FormatKind kind, const QString& fullName);

// The rows of a global format window: every printing document type of GG_PZ, or every report
// of GG_BB, edited in memory until save().
class GlobalFormats {
public:
    GlobalFormats(dm::TFormDM& module, FormatKind kind);

    FormatKind kind() const { return m_kind; }
    data::Dataset& rows() { return m_rows; }
    // Reads the rows; rows can be neither added nor deleted. Database errors propagate.
    void open();

    // The file of the current row; empty as formatFilePath says.
    QString currentPath() const;
    // Posts a pending edit and opens the designer of the current row's file.
    bool designCurrent(QObject* owner);
    // Lets the user choose the current row's file; answers whether one was chosen.
    bool chooseCurrentFile();

    // Stamps every row whose file exists with the server's time and the file's bytes, writes
    // every change in one transaction and says "保存成功！", or rolls back and tells why (a
    // file too large or unreadable to store among the reasons).
    bool save();
    // When a row is being edited or changed rows are unsaved asks
    // "数据还没有保存，您确信要退出吗？" (No the default); answers whether the window may close.
    bool mayClose();

private:
    dm::TFormDM& m_module;
    FormatKind m_kind;
    data::Dataset m_rows;
};

// The single-format window of one document type or report: the administrator edits the global
// row, any other operator this computer's PrintFormat.ini.
class SingleFormat {
public:
    SingleFormat(dm::TFormDM& module, FormatKind kind, const QString& shortName);

    // Reads the row and the settings shown. Database errors propagate.
    void load();

    QString caption() const;
    QString ownFolder() const;
    QString fullName() const { return m_fullName; }
    bool administrator() const;
    bool hasRowsSetting() const;    // "每页打印行数："
    bool hasCopiesSetting() const;  // "打印份数："

    QString fileName;
    bool preview = false;
    QString allRows;
    QString allCopies;

    bool design(QObject* owner) const;
    bool browse();
    // Writes the settings back on close: PrintFormat.ini for an operator, the global row (with
    // the file's bytes when it exists) for the administrator.
    void saveOnClose();

private:
    dm::TFormDM& m_module;
    FormatKind m_kind;
    QString m_shortName;
    QString m_fullName;
    bool m_found = false;
};

// Whether a receipt template's port names a configured device ("LPT1".."LPT9", "驱动").
bool isTemplatePort(const QString& port);

}  // namespace admin
