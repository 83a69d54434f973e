#include "platform/ui/Desktop.h"

#include "platform/system/Files.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace ui {

bool openDocument(const QString& pathOrUrl)
{
    const QUrl given(pathOrUrl);
    // A single letter before ":" is a Windows drive, not a scheme.
    if (given.isValid() && given.scheme().size() > 1)
        return QDesktopServices::openUrl(given);
    return QDesktopServices::openUrl(
        QUrl::fromLocalFile(QFileInfo(sys::withSlashes(pathOrUrl)).absoluteFilePath()));
}

}  // namespace ui
