#pragma once

#include <QString>
#include <QStringList>

namespace print {

// A receipt template (".jcf", an ini file): where it prints, blank lines around it, the paper
// cut, and the head, per-line and foot template lines.
//
//   [Public]  XPPort (default "LPT1"; "驱动" = the print queue XPPrinter), KH_BT, KH_BW, QZ_Auto
//   [Title]   Count, T0, T1, ...     printed once
//   [Data]    Count, D0, D1, ...     printed once per document line
//   [Footer]  Count, F0, F1, ...     printed once
struct ReceiptTemplate {
    static constexpr const char* kDriverPort = "驱动";

    QString port = QStringLiteral("LPT1");
    QString printer;
    int blankLinesBefore = 0;
    int blankLinesAfter = 0;
    bool cutPaper = false;
    QStringList title;
    QStringList data;
    QStringList footer;

    bool printsToDriver() const { return port == QString::fromUtf8(kDriverPort); }

    // A missing file or key gives the defaults; a missing line key an empty line.
    static ReceiptTemplate load(const QString& fileName);
    // Rewrites [Public] (dropping keys it does not know, XPPrinter among them, as the template
    // editor did) and the three line sections. Lines with blanks at either end are quoted so
    // that they read back as written. Throws ini::WriteError.
    void save(const QString& fileName) const;
};

}  // namespace print
