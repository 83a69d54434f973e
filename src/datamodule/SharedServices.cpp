#include "datamodule/SharedServices.h"

#include "platform/system/Gbk.h"

#include <QFile>
#include <QSaveFile>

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

QString PadText(const QString& text, int width, const QString& alignment)
{
    return sys::padToGbkWidth(text, width, alignment == QLatin1String("L"));
}

namespace {

// The bytes of a scrambled text. Scrambled bytes are rarely GBK, so they are kept one
// character per byte; a text with wider characters was stored by older versions, which decoded
// the bytes as GBK.
QByteArray scrambledBytes(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return sys::toGbk(text);
    return text.toLatin1();
}

}  // namespace

void ScrambleText(const QString& text, int mode, QString& result)
{
    if (mode != 0 && mode != 1)
        return;
    QByteArray bytes = mode == 0 ? sys::toGbk(text) : scrambledBytes(text);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(static_cast<unsigned char>(bytes[i]) ^ ((i + 1) % 256));
    result += mode == 0 ? QString::fromLatin1(bytes) : sys::fromGbk(bytes);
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
