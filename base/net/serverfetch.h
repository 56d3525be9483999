#pragma once
// Connections to the server a TServerData describes, and fetching one file from it over
// HTTP(S), FTP(S) or from a folder. A Windows share is a folder mounted on this machine
// beforehand (CarpetaMntLinux, or found among the mounted file systems); the program does not
// mount shares itself.
#include "base/net/serverdata.h"
#include "base/core/zvoobject.h"

#include <string>

// The open HTTP "client" of a server: no traffic happens until a file is asked for.
class TZvoHttpConnection : public TObject {
public:
    std::string TargetHost;
    int TargetPort = 80;
    std::string UserName;
    std::string Password;
};

// The marker of an open folder connection: where the files are read from on this machine.
class TZvoFolderConnection : public TObject {
public:
    std::string LocalFolder;  // the mount folder of a share; empty for a local folder
};

// Checks that the share RemoteName ("\\host\share", backslashes or slashes) is mounted here and
// returns its mount folder; EZvoError "Error al conectar con ..." when it is not.
std::string ConnectShare(const std::string &remoteName, const std::string &user, const std::string &password);
// The folder where //host/share is mounted according to MountsFile (/proc/mounts); empty when none.
std::string ShareMountFolder(const std::string &remoteName, const std::string &mountsFile = "/proc/mounts");
