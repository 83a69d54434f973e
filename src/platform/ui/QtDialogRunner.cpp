/*
 * Runs modal windows by class name: the factory registered for the name builds the window over an
 * owner, exec shows it, and its result code and outputs are copied out before it is freed. An
 * unknown name or a factory that returns null throws before anything is shown.
 */
#include "platform/ui/QtDialogRunner.h"

#include "platform/ui/QtPrompter.h"

#include <QPointer>

#include <stdexcept>

namespace ui {

void QtDialogRunner::registerFactory(const QString& className, Factory factory)
{
    m_factories.insert(className, std::move(factory));
}

bool QtDialogRunner::isRegistered(const QString& className) const
{
    return m_factories.contains(className);
}

QStringList QtDialogRunner::registeredNames() const
{
    QStringList names = m_factories.keys();
    // The hash gives its keys in no fixed order.
    names.sort();
    return names;
}

DialogResult QtDialogRunner::run(const QString& className, QObject* owner,
                                 const QVariantMap& arguments)
{
    const auto factory = m_factories.constFind(className);
    if (factory == m_factories.constEnd())
        throw std::logic_error("no window registered as " + className.toStdString());
    QWidget* ownerWidget = qobject_cast<QWidget*>(owner);
    // An owner that is null or not a widget falls back to the active window.
    if (!ownerWidget)
        ownerWidget = activeOwnerWindow();
    std::unique_ptr<QDialog> dialog = (*factory)(ownerWidget, arguments);
    if (!dialog)
        throw std::logic_error("the factory of " + className.toStdString() + " made no window");

    // The runner frees the window; one that deletes itself on close would be freed twice.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // Turns null if the window dies during exec; the unique_ptr cannot notice that and would
    // delete it again.
    const QPointer<QDialog> alive(dialog.get());
    DialogResult result;
    result.code = dialog->exec();
    if (!alive) {
        // Its parent was destroyed while it ran and took the window with it.
        (void)dialog.release();
        return result;
    }
    if (const auto* outputs = dynamic_cast<const DialogOutputs*>(dialog.get()))
        result.values = outputs->outputs();
    return result;
}

}  // namespace ui
