/*
 * Asks Qt afresh on each call and caches nothing, so a changed name or network shows up the next
 * time.
 */
#include "platform/system/Host.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSysInfo>

namespace sys {

QString hostName()
{
    return QSysInfo::machineHostName();
}

QStringList hostAddresses()
{
    QStringList outside;
    QStringList loopback;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& each : interfaces) {
        if (!(each.flags() & QNetworkInterface::IsUp))
            continue;
        const auto entries = each.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            const QHostAddress address = entry.ip();
            if (address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            QStringList& list = address.isLoopback() ? loopback : outside;
            if (!list.contains(address.toString()))
                list.append(address.toString());
        }
    }
    return outside + loopback;
}

}  // namespace sys
