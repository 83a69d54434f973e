/*
 * Declares the import and export dialog, whose accessors expose the rules, the tick list and the
 * folder box, and whose operation and file type are read from the radio groups rather than stored
 * separately. The returned references and pointers belong to the dialog and are valid only while
 * it lives.
 */
#pragma once

#include "accountsets/TableTickList.h"
#include "accountsets/TableTransfer.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QProgressBar;

namespace accountsets {

// "数据导入导出": copies the ticked tables of the connected account set to files and back.
class TFormZT_InOut : public QDialog {
    Q_OBJECT
public:
    TFormZT_InOut(dm::TFormDM& dm, QWidget* owner);

    TableTransfer& rules() { return m_rules; }
    TableTickList* list() const { return m_list; }
    QLineEdit* folderEdit() const { return m_folder; }
    TransferOperation operation() const;
    void setOperation(TransferOperation operation);
    TableFileType fileType() const;
    void setFileType(TableFileType type);

    void Image1Click();
    void tbStartClick();

protected:
    // Overridden to hand the folder to the rules on every way out through QDialog.
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TableTransfer m_rules;
    TableTickList* m_list = nullptr;
    QButtonGroup* m_operations = nullptr;
    QButtonGroup* m_types = nullptr;
    QLineEdit* m_folder = nullptr;
    QProgressBar* m_progress = nullptr;
};

}  // namespace accountsets
