#include "datamodule/SharedServices.h"

#include "platform/system/Gbk.h"

#include <QFile>
#include <QSaveFile>

#include <vector>

namespace dm {

namespace {

// Without a stated default the first button of the box is the default, as on Windows.
ui::Button firstButton(int buttons)
{
    for (const ui::Button b :
         {ui::Ok, ui::Yes, ui::Abort, ui::Retry, ui::No, ui::Cancel, ui::Ignore})
        if (buttons & b)
            return b;
    return ui::Ok;
}

}  // namespace

ui::Button ShowMessageBox(const QString& text, const QString& caption, int buttons, ui::Icon icon,
                          ui::Button defaultButton)
{
    ui::Message message;
    message.text = text;
    message.caption = caption;
    message.icon = icon;
    message.buttons = buttons;
    message.defaultButton = defaultButton == ui::NoButton ? firstButton(buttons) : defaultButton;
    return ui::Prompter::current().message(message);
}

ui::Button ShowFailureBox(const QString& text, const QString& reason, int buttons,
                          const QString& caption, ui::Icon icon)
{
    return ShowMessageBox(text + QStringLiteral("原因：") + reason, caption, buttons, icon);
}

void MakeWhereClause(const QString& condition, QString& clause)
{
    if (condition.isEmpty())
        return;
    QString rest = condition.trimmed();
    if (rest.left(3).compare(QLatin1String("and"), Qt::CaseInsensitive) == 0)
        rest.remove(0, 3);
    clause = QStringLiteral(" where ") + rest;
}

QString FormatDateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

namespace {

struct Column {
    QString text;  // one character (or surrogate pair)
    int bytes;     // its width in GBK bytes
};

std::vector<Column> gbkColumns(const QString& text)
{
    std::vector<Column> columns;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, length);
        i += length - 1;
        const int bytes = one.at(0).unicode() < 0x80 ? 1 : int(sys::toGbk(one).size());
        columns.push_back({one, bytes});
    }
    return columns;
}

}  // namespace

QString PadText(const QString& text, int width, const QString& alignment)
{
    if (width <= 0)
        return text;
    const std::vector<Column> columns = gbkColumns(text);
    QString kept;
    int used = 0;
    const bool left = alignment == QLatin1String("L");
    const auto take = [&](const Column& c) {
        if (used + c.bytes > width)
            return false;
        kept = left ? kept + c.text : c.text + kept;
        used += c.bytes;
        return true;
    };
    if (left) {
        for (const Column& c : columns)
            if (!take(c))
                break;
    } else {
        for (auto c = columns.rbegin(); c != columns.rend(); ++c)
            if (!take(*c))
                break;
    }
    const QString blanks(width - used, QLatin1Char(' '));
    return left ? kept + blanks : blanks + kept;
}

void ScrambleText(const QString& text, int mode, QString& result)
{
    if (mode != 0 && mode != 1)
        return;
    QByteArray bytes = sys::toGbk(text);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(static_cast<unsigned char>(bytes[i]) ^ ((i + 1) % 256));
    result += sys::fromGbk(bytes);
}

bool CopyFileIfAbsent(const QString& source, const QString& target)
{
    return sys::copyFileIfAbsent(source, target);
}

QDateTime GetFileDateTime(const QString& path, sys::FileTime kind)
{
    return sys::fileTime(path, kind);
}

bool ExtractResourceToFile(const QString& type, const QString& name, const QString& filePath)
{
    QFile resource(QStringLiteral(":/%1/%2").arg(type, name));
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = resource.readAll();
    QSaveFile output(filePath);
    if (!output.open(QIODevice::WriteOnly))
        return false;
    if (output.write(bytes) != bytes.size())
        return false;  // the unfinished file is discarded
    return output.commit();
}

}  // namespace dm
