/*
 * Turns the program's own prompt requests into Qt dialogs and the answers back into its own types.
 * Each call builds its dialog over activeOwnerWindow and blocks until the user has answered. The
 * text and file prompts return nullopt when cancelled, while a message box always yields one of
 * the program's buttons.
 */
#include "platform/ui/QtPrompter.h"

#include "platform/prompts/FileFilter.h"
#include "platform/system/Files.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

struct ButtonPair {
    Button ours;
    QMessageBox::StandardButton qt;
};

// Read in both directions by message: from the requested flags to Qt buttons, and from the clicked
// Qt button back to the program's value.
constexpr ButtonPair kButtons[] = {
    {Ok, QMessageBox::Ok},       {Cancel, QMessageBox::Cancel}, {Yes, QMessageBox::Yes},
    {No, QMessageBox::No},       {Abort, QMessageBox::Abort},   {Retry, QMessageBox::Retry},
    {Ignore, QMessageBox::Ignore},
};

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::None:
        return QMessageBox::NoIcon;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Critical:
        return QMessageBox::Critical;
    }
    // Reached only by a value outside the enumerators.
    return QMessageBox::NoIcon;
}

QString withLineBreaks(QString text)
{
    // The pair goes first: replacing lone "\r" before it would turn "a\r\nb" into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

std::optional<QString> chooseFile(const FileRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(activeOwnerWindow(), request.caption, sys::withSlashes(request.folder));
    dialog.setAcceptMode(mode);
    // Opening accepts only a file that exists; saving must also take a new name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    const QStringList filters = qtNameFilters(request.filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    // Qt adds this suffix to a name typed without one.
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

}  // namespace

QWidget* activeOwnerWindow()
{
    // A box opened while a modal window runs has to belong to that window, which blocks input to
    // the ones beneath it.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

Button QtPrompter::message(const Message& message)
{
    QMessageBox box(qtIcon(message.icon), message.caption, withLineBreaks(message.text),
                    QMessageBox::NoButton, activeOwnerWindow());
    for (const ButtonPair& pair : kButtons) {
        // The buttons are a bit set: Yes and No together match two rows of the table and add two
        // buttons.
        if (message.buttons & pair.ours) {
            QPushButton* button = box.addButton(pair.qt);
            if (pair.ours == message.defaultButton)
                box.setDefaultButton(button);
        }
    }
    // When no flag matched, OK is added so that the user has a button to answer with.
    if (box.buttons().isEmpty())
        box.addButton(QMessageBox::Ok);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const ButtonPair& pair : kButtons) {
        if (pair.qt == clicked)
            return pair.ours;
    }
    // No button of the table was clicked, for instance because the box was closed in another way;
    // this counts as a cancel.
    return Cancel;
}

std::optional<QString> QtPrompter::inputText(const QString& caption, const QString& label,
                                             const QString& initial, bool password)
{
    QInputDialog dialog(activeOwnerWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(withLineBreaks(label));
    dialog.setTextValue(initial);
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    // Accepting an empty box returns an empty string, which callers can tell apart from the
    // nullopt of a cancel.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> QtPrompter::openFileName(const FileRequest& request)
{
    return chooseFile(request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtPrompter::saveFileName(const FileRequest& request)
{
    return chooseFile(request, QFileDialog::AcceptSave);
}

std::optional<QString> QtPrompter::folderName(const QString& caption, const QString& folder)
{
    const QString chosen = QFileDialog::getExistingDirectory(
        activeOwnerWindow(), caption, sys::withSlashes(folder));
    // Qt reports a cancelled folder choice as an empty string.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

}  // namespace ui
