#pragma once

#include "platform/print/ReceiptTemplate.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <optional>

namespace print {

// The value of one receipt placeholder: text is left-aligned in its width and cut at the
// right; a number is right-aligned and never cut.
struct TicketValue {
    QString text;
    bool isNumber = false;

    static TicketValue ofText(const QString& text) { return {text, false}; }
    // "%12.<decimals>f" without the leading blanks, and an empty text for 0, as receipts
    // have always printed amounts.
    static TicketValue ofNumber(double value, int decimals);
};

// What a receipt prints: the document head and its lines. Placeholders are looked up through
// value(); the line placeholders read the current line.
class TicketSource {
public:
    virtual ~TicketSource() = default;
    virtual int lineCount() const = 0;
    // Makes the line with this index (from 0) the current line.
    virtual void moveToLine(int index) = 0;
    // The value of a placeholder name (compared exactly); none for a name it does not know,
    // which then prints as the name itself.
    virtual std::optional<TicketValue> value(const QString& name) const = 0;
    // Around the walk over the lines, so that bound controls can stay still.
    virtual void beginLines() {}
    virtual void endLines() {}
};

// The placeholder brackets (TicketBrackets of the session; "[" and "]" by default).
struct TicketBrackets {
    QChar left = QLatin1Char('[');
    QChar right = QLatin1Char(']');
};

// One template line as GBK bytes with every "[name]" or "[name,width]" replaced, padded to
// the width in GBK bytes (sys::padToGbkWidth; a width counts as 255 at most): a text is cut,
// never inside a character; a number wider than its width prints whole, so the line grows. A left
// bracket without a right one ends the expansion, leaving the rest of the line as it is; a
// value that holds a bracket is not expanded again. Control characters in a value print as
// blanks; those of the template line itself are kept.
QByteArray expandTicketLine(const QString& line, const TicketSource& source,
                            TicketBrackets brackets = {});

// The ESC/POS bytes of a whole receipt: FS "&" (Chinese mode on), KH_BT + 1 empty lines, the
// head lines, the line block once per line (the source is left on its first line), the foot
// lines, KH_BW + 1 empty lines, ESC "i" when the paper is cut, FS "." (Chinese mode off).
// Every line ends with CR LF. KH_BT and KH_BW count as 99 at most.
QByteArray receiptBytes(const ReceiptTemplate& receipt, TicketSource& source,
                        TicketBrackets brackets = {});

// Prints a receipt to its port (see devices::PortPaths): a serial port as a raw line at the
// baud rate, any other port as a file; for "驱动" to the print queue XPPrinter (the default
// queue when that is empty or not installed). A missing port or printer shows
// "打印失败！原因：..." (caption "提示") through the prompter and answers false; nothing is thrown
// to the caller.
bool printTicket(const ReceiptTemplate& receipt, TicketSource& source, TicketBrackets brackets = {},
                 int serialBaudRate = 9600);

}  // namespace print
