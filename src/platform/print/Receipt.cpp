#include "platform/print/Receipt.h"

#include "platform/devices/DeviceError.h"
#include "platform/devices/PortFile.h"
#include "platform/devices/PortPaths.h"
#include "platform/devices/SerialLine.h"
#include "platform/print/RawPrinter.h"
#include "platform/prompts/Prompter.h"
#include "platform/system/Gbk.h"

namespace print {

namespace {

const QByteArray kLineEnd("\r\n");

// No receipt or form printer has a line this wide; a larger width in a template is a slip (or
// a crafted file) that would fill the memory with blanks.
constexpr int MaxPlaceholderWidth = 255;
// Blank lines around a receipt: a count past this is a slip that would feed paper for ever.
constexpr int MaxBlankLines = 99;

// A value from the data is printed, never obeyed: a control character in it (an ESC in a goods
// name would be a printer command, a line break would break the layout) prints as a blank.
QString printable(QString text)
{
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return text;
}

}  // namespace

TicketValue TicketValue::ofNumber(double value, int decimals)
{
    if (value == 0)
        return {QString(), true};
    return {QString::asprintf("%12.*f", qMax(0, decimals), value).trimmed(), true};
}

QByteArray expandTicketLine(const QString& line, const TicketSource& source,
                            TicketBrackets brackets)
{
    QByteArray out;
    qsizetype from = 0;
    while (from < line.size()) {
        const qsizetype open = line.indexOf(brackets.left, from);
        const qsizetype close = open < 0 ? -1 : line.indexOf(brackets.right, open + 1);
        if (close < 0)
            break;
        out += sys::toGbk(line.mid(from, open - from));

        QString name = line.mid(open + 1, close - open - 1).trimmed();
        int width = 0;
        if (const qsizetype comma = name.indexOf(QLatin1Char(',')); comma >= 0) {
            width = qBound(0, name.mid(comma + 1).trimmed().toInt(), MaxPlaceholderWidth);
            name = name.left(comma).trimmed();
        }
        TicketValue value = source.value(name).value_or(TicketValue::ofText(name));
        value.text = printable(value.text);
        // A number wider than its column prints whole: a cut number would be a wrong one.
        const bool whole = value.isNumber && sys::gbkWidth(value.text) >= width;
        out +=
            sys::toGbk(whole ? value.text : sys::padToGbkWidth(value.text, width, !value.isNumber));
        from = close + 1;
    }
    out += sys::toGbk(line.mid(from));
    return out;
}

QByteArray receiptBytes(const ReceiptTemplate& receipt, TicketSource& source,
                        TicketBrackets brackets)
{
    QByteArray out("\x1c&");
    auto writeLines = [&](const QStringList& lines) {
        for (const QString& line : lines)
            out += expandTicketLine(line, source, brackets) + kLineEnd;
    };
    out += kLineEnd.repeated(qBound(0, receipt.blankLinesBefore, MaxBlankLines) + 1);
    if (source.lineCount() > 0)
        source.moveToLine(0);
    writeLines(receipt.title);
    source.beginLines();
    for (int i = 0; i < source.lineCount(); ++i) {
        source.moveToLine(i);
        writeLines(receipt.data);
    }
    if (source.lineCount() > 0)
        source.moveToLine(0);
    source.endLines();
    writeLines(receipt.footer);
    out += kLineEnd.repeated(qBound(0, receipt.blankLinesAfter, MaxBlankLines) + 1);
    if (receipt.cutPaper)
        out += "\x1bi";
    out += "\x1c.";
    return out;
}

bool printTicket(const ReceiptTemplate& receipt, TicketSource& source, TicketBrackets brackets,
                 int serialBaudRate)
{
    try {
        const QByteArray bytes = receiptBytes(receipt, source, brackets);
        if (receipt.printsToDriver()) {
            printRaw(receipt.printer, bytes, QStringLiteral("小票"));
        } else if (devices::portKind(receipt.port) == devices::PortKind::Serial) {
            // A tty opened as a file would turn CR LF into CR CR LF and keep its old speed.
            devices::SerialLine line;
            if (!line.open(receipt.port, serialBaudRate)) {
                throw devices::DeviceError(
                    devices::cannotOpenPortText(receipt.port, line.device(), line.openError()));
            }
            if (!line.send(bytes))
                throw devices::DeviceError(devices::cannotOpenPortText(receipt.port));
        } else {
            devices::writeToPort(receipt.port, bytes);
        }
        return true;
    } catch (const devices::DeviceError& error) {
        ui::showFailure(QStringLiteral("打印"), error.text(), QStringLiteral("提示"));
    }
    return false;
}

}  // namespace print
