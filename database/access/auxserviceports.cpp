/*
 * Keeps the two service ports in atomics that start at the header's defaults, read and written
 * without locks.
 */
#include "database/access/auxserviceports.h"

#include <atomic>

namespace {
std::atomic<int> securityDBPort{kSecurityDBServicePort};
std::atomic<int> lockProbePort{kLockProbePort};
} // namespace

int SecurityDBServicePort()
{
    return securityDBPort;
}

void SetSecurityDBServicePort(int port)
{
    securityDBPort = port;
}

int LockProbePort()
{
    return lockProbePort;
}

void SetLockProbePort(int port)
{
    lockProbePort = port;
}
