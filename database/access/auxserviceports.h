#pragma once

// The TCP ports of the two services that run beside the database server: the locator of the
// security database and the maintenance-lock probe. Settable so that tests can put small
// stand-ins on free ports; the program always uses the defaults.
constexpr int kSecurityDBServicePort = 15000;
constexpr int kLockProbePort = 2500;

int SecurityDBServicePort();
void SetSecurityDBServicePort(int port);
int LockProbePort();
void SetLockProbePort(int port);
