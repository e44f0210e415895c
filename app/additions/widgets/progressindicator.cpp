/*
 * Each public call wraps its change to the bar in a lambda and hands it to perform, which runs it
 * at once on the bar's own thread, or else posts it there and waits. Switching to busy keeps the
 * maximum and value as dynamic properties on the bar itself, and switching back reads them.
 * Fractional numbers are rounded to int before they reach the bar.
 */
#include "additions/widgets/progressindicator.h"

#include <QMetaObject>
#include <QThread>

#include <cmath>

namespace {

// A busy bar (range 0 to 0) forgets its maximum and value; both come back with the range.
constexpr const char *kMaximumProperty = "typariumDeterminateMaximum";
constexpr const char *kValueProperty = "typariumDeterminateValue";

int rounded(double number)
{
    return int(std::lround(number));
}

} // namespace

template<typename F> void ProgressIndicator::perform(F &&work)
{
    QProgressBar *bar = m_bar.data();
    if (!bar)
        return;
    // A blocking queued call to the thread it is made from would deadlock, so the work runs
    // directly here.
    if (QThread::currentThread() == bar->thread()) {
        work(bar);
        return;
    }
    // The bar may be destroyed between the posting and the run, so the guard is tested again on
    // the bar's thread.
    QPointer<QProgressBar> guard(bar);
    QMetaObject::invokeMethod(
        bar, [guard, work] { if (guard) work(guard.data()); }, Qt::BlockingQueuedConnection);
}

void ProgressIndicator::incrementByOne()
{
    perform([](QProgressBar *bar) { bar->setValue(bar->value() + 1); });
}

void ProgressIndicator::incrementByNumber(double number)
{
    perform([number](QProgressBar *bar) { bar->setValue(bar->value() + rounded(number)); });
}

void ProgressIndicator::setCurrentAsNumber(double number)
{
    perform([number](QProgressBar *bar) { bar->setValue(rounded(number)); });
}

void ProgressIndicator::setToZeroPosition()
{
    perform([](QProgressBar *bar) { bar->setValue(0); });
}

void ProgressIndicator::setMax(double number)
{
    perform([number](QProgressBar *bar) {
        bar->setProperty(kMaximumProperty, rounded(number));
        // An indeterminate bar keeps its busy look until it is made determinate again.
        if (bar->maximum() != 0 || bar->minimum() != 0)
            bar->setMaximum(rounded(number));
    });
}

void ProgressIndicator::setDeterminate()
{
    perform([](QProgressBar *bar) {
        if (bar->minimum() == 0 && bar->maximum() == 0) {
            const QVariant kept = bar->property(kMaximumProperty);
            bar->setRange(0, kept.isValid() ? kept.toInt() : 100);
            const QVariant value = bar->property(kValueProperty);
            if (value.isValid())
                bar->setValue(value.toInt());
        }
    });
}

void ProgressIndicator::setIndeterminate()
{
    perform([](QProgressBar *bar) {
        // A second call on a bar that is already busy must not overwrite the kept range with 0.
        // Both are stored before setRange, which resets a value outside the new range.
        if (bar->maximum() != 0 || bar->minimum() != 0) {
            bar->setProperty(kMaximumProperty, bar->maximum());
            bar->setProperty(kValueProperty, bar->value());
        }
        bar->setRange(0, 0);
    });
}
