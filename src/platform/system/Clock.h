#pragma once

#include <QDate>
#include <QDateTime>

namespace sys {

// This computer's clock (not the database server's work date). Code that needs the time asks
// Clock::current(), so that tests can fix it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }

    // The installed clock; the system clock until another is installed.
    static Clock& current();
    // Installs a clock and returns the one it replaces (the caller keeps ownership of both).
    static Clock* install(Clock* clock);
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
};

// A clock for tests: stands still at the time it is given.
class FixedClock final : public Clock {
public:
    explicit FixedClock(const QDateTime& now) : m_now(now) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& now) { m_now = now; }
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
};

}  // namespace sys
