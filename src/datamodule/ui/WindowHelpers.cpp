/*
 * Serves windows with period presets and simulated key strokes. The ApplyPeriod variant without a
 * date takes the session's WorkDate and passes on to the other, which writes the pickers when the
 * preset yields a range. SendKeys builds its key events itself and delivers them directly to the
 * focused widget.
 */
#include "datamodule/ui/WindowHelpers.h"

#include "datamodule/HotKeys.h"
#include "datamodule/Periods.h"
#include "datamodule/TFormDM.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace dm {

void FillPeriodCombo(QComboBox& combo)
{
    // Clearing first lets a window refill the list without doubling the presets.
    combo.clear();
    combo.addItems(PeriodPresetTexts());
    combo.setCurrentIndex(0);
    combo.setMaxVisibleItems(20);
}

void ApplyPeriod(const QString& preset, QDateEdit& from, QDateEdit& to, const QDate& workDate)
{
    const std::optional<DateRange> range = ApplyPeriod(preset, workDate);
    if (!range)
        return;
    from.setDate(range->from);
    to.setDate(range->to);
}

void ApplyPeriod(const QString& preset, QDateEdit& from, QDateEdit& to)
{
    // Without a current data module there is no work date, and the pickers stay untouched.
    if (const TFormDM* module = TFormDM::current())
        ApplyPeriod(preset, from, to, module->session().WorkDate);
}

void SendKeys(int key1, int key2, int key3, int key4)
{
    QList<int> keys;
    // Zeros are dropped wherever they stand, so gaps between keys do no harm.
    for (int key : {key1, key2, key3, key4})
        if (key != 0)
            keys << key;
    const auto modifierOf = [](int qtKey) {
        switch (qtKey) {
            case Qt::Key_Shift:
                return Qt::ShiftModifier;
            case Qt::Key_Control:
                return Qt::ControlModifier;
            case Qt::Key_Alt:
                return Qt::AltModifier;
            default:
                return Qt::NoModifier;
        }
    };
    const auto send = [](QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers) {
        // The focus may move with a key (Ctrl+Tab to the next window): each key goes to the
        // widget that has it then.
        QPointer<QWidget> target = QApplication::focusWidget();
        if (!target)
            return;
        QKeyEvent event(type, qtKey, modifiers);
        QApplication::sendEvent(target, &event);
    };
    Qt::KeyboardModifiers held;
    for (int key : keys) {
        const int qtKey = QtKeyOf(key);
        // Added before sending, so Ctrl's own press already carries its modifier. Ctrl+Tab sends
        // both presses with Control and both releases without it.
        held |= modifierOf(qtKey);
        send(QEvent::KeyPress, qtKey, held);
    }
    for (int key : keys) {
        const int qtKey = QtKeyOf(key);
        held &= ~modifierOf(qtKey);
        send(QEvent::KeyRelease, qtKey, held);
    }
}

}  // namespace dm
