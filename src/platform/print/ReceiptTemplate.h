#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace print {

// A receipt template that cannot be used; the text names the file and what is wrong.
class ReceiptTemplateError : public std::runtime_error {
public:
    explicit ReceiptTemplateError(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text)
    {
    }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// A receipt template (".jcf", an ini file): where it prints, blank lines around it, the paper
// cut, and the head, per-line and foot template lines.
//
//   [Public]  XPPort (default "LPT1"; "驱动" = the print queue XPPrinter), KH_BT, KH_BW, QZ_Auto
//   [Title]   Count, T0, T1, ...     printed once
//   [Data]    Count, D0, D1, ...     printed once per document line
//   [Footer]  Count, F0, F1, ...     printed once
struct ReceiptTemplate {
    static constexpr const char* kDriverPort = "驱动";
    // Lines of one section: a receipt has hundreds at most.
    static constexpr int MaxLines = 1000;

    QString port = QStringLiteral("LPT1");
    QString printer;
    int blankLinesBefore = 0;
    int blankLinesAfter = 0;
    bool cutPaper = false;
    QStringList title;
    QStringList data;
    QStringList footer;

    bool printsToDriver() const { return port == QString::fromUtf8(kDriverPort); }

    // A missing file or key gives the defaults; a missing line key an empty line. Throws
    // ReceiptTemplateError naming the file and section when a Count is not a number from 0 to
    // MaxLines or is past the lines the section holds.
    static ReceiptTemplate load(const QString& fileName);
    // The same for printing: a file that is missing, unreadable or holds no line is refused too.
    static ReceiptTemplate loadToPrint(const QString& fileName);
    // Rewrites [Public] (dropping keys it does not know, XPPrinter among them, as the template
    // editor did) and the three line sections. Lines with blanks at either end are quoted so
    // that they read back as written. Throws ini::WriteError.
    void save(const QString& fileName) const;
};

}  // namespace print
