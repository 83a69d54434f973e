#pragma once

#include "platform/prompts/DialogRunner.h"

#include <QDialog>
#include <QHash>

#include <concepts>
#include <functional>
#include <memory>

namespace ui {

// The DialogRunner of the programs: each area registers the modal windows others may open, by
// class name, and the runner creates, runs and frees them.
class QtDialogRunner : public DialogRunner {
public:
    // Creates the window for one run over `owner` with the caller's arguments.
    using Factory =
        std::function<std::unique_ptr<QDialog>(QWidget* owner, const QVariantMap& arguments)>;

    // A later registration under the same name replaces the earlier one.
    void registerFactory(const QString& className, Factory factory);

    // Registers a window class constructed as Dialog(owner, arguments) or Dialog(owner).
    template <class Dialog>
        requires std::derived_from<Dialog, QDialog>
    void registerDialog(const QString& className)
    {
        registerFactory(className, [](QWidget* owner, const QVariantMap& arguments) {
            if constexpr (std::constructible_from<Dialog, QWidget*, const QVariantMap&>)
                return std::unique_ptr<QDialog>(std::make_unique<Dialog>(owner, arguments));
            else
                return std::unique_ptr<QDialog>(std::make_unique<Dialog>(owner));
        });
    }

    bool isRegistered(const QString& className) const;
    QStringList registeredNames() const;

    // Runs the window with exec(); its outputs come from DialogOutputs when it implements that.
    // Throws std::logic_error for a class name nobody registered.
    DialogResult run(const QString& className, QObject* owner,
                     const QVariantMap& arguments = {}) override;
    bool provides(const QString& className) const override { return isRegistered(className); }

private:
    QHash<QString, Factory> m_factories;
};

}  // namespace ui
