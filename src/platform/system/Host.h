#pragma once

#include <QString>
#include <QStringList>

namespace sys {

// This computer's name.
QString hostName();

// This computer's IPv4 addresses in dotted form, those of its network interfaces first in
// interface order, loopback addresses last. Empty when there is none.
QStringList hostAddresses();

}  // namespace sys
