/*
 * Keeps one pointer for the whole process to the clock in use, with the system clock standing in
 * while it is null.
 */
#include "platform/system/Clock.h"

namespace sys {

namespace {

SystemClock systemClock;
Clock* installed = nullptr;

}  // namespace

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

Clock& Clock::current()
{
    return installed ? *installed : systemClock;
}

Clock* Clock::install(Clock* clock)
{
    Clock* previous = installed;
    // Null brings the system clock back; installing the returned pointer restores the earlier
    // state.
    installed = clock;
    return previous;
}

}  // namespace sys
