/*
 * Builds the about box in its constructor: an icon on the left, four lines of text and an OK
 * button on the right.
 */
#include "admin/TFormAbout.h"

#include "datamodule/Session.h"
#include "datamodule/TFormDM.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace admin {

TFormAbout::TFormAbout(QWidget* owner, const QVariantMap&) : QDialog(owner)
{
    setObjectName(QStringLiteral("TFormAbout"));
    setWindowTitle(QStringLiteral("关于本软件"));
    // There may be no current data module; the title then stays empty and its label is still
    // added, so the box keeps four lines.
    const dm::TFormDM* module = dm::TFormDM::current();
    QString title;
    if (module) {
        const dm::Session& s = module->session();
        title = s.ProgramName + QLatin1Char('[') + s.EditionName + QLatin1Char(']');
    }
    auto* layout = new QHBoxLayout(this);
    // Widgets get the dialog as parent, which deletes them with itself.
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(64, 64));
    picture->setAlignment(Qt::AlignTop);
    layout->addWidget(picture);
    auto* text = new QVBoxLayout;
    for (const QString& line :
         {title, QString::fromUtf8(dm::ProgramVersion),
          QStringLiteral("    操作系统：Windows9x,Windows2000,WindowsXP,Win7,Win8等"),
          QStringLiteral("      数据库：Access,SQLServer,Sybase,Oracle等")}) {
        auto* label = new QLabel(line, this);
        // The four labels share one object name, so a search by name finds them as a group.
        label->setObjectName(QStringLiteral("line"));
        text->addWidget(label);
    }
    auto* ok = new QPushButton(QStringLiteral("确定[&O]"), this);
    // Enter presses this button.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    text->addWidget(ok, 0, Qt::AlignRight);
    layout->addLayout(text);
}

}  // namespace admin
