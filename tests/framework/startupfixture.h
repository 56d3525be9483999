#pragma once
// A program, its option files and the standard folders, all inside one temporary folder:
// the XDG variables and HOME point there for the life of the fixture, the current folder is
// the temporary folder, and the lock probe asks a port where nothing listens.
#include "framework/core/initappbase.h"

#include "base/core/trace.h"
#include "database/access/auxserviceports.h"
#include "support/linestandin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace startup {

inline std::string ReadFile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string &name, const std::string &data)
{
    std::filesystem::create_directories(std::filesystem::path(name).parent_path());
    std::ofstream(name, std::ios::binary | std::ios::trunc) << data;
}

// An options file: one element per group, its values as attributes.
inline std::string Options(const std::map<std::string, std::string> &groups)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n";
    for (const auto &g : groups)
        text += "  <" + g.first + " " + g.second + "/>\n";
    return text + "</CONFIG>\n";
}

inline int Mode(const std::string &name)
{
    struct stat st{};
    return ::stat(name.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// A program file that says which version it is and, when started, writes its own path and its
// arguments, one per line, into $ZVO_TEST_STARTED.
inline std::string ProgramText(const std::string &version)
{
    return "#!/bin/sh\n# ZVOFILEVERSION:" + version + "\nprintf '%s\\n' \"" + version +
           "\" \"$0\" \"$@\" > \"$ZVO_TEST_STARTED.tmp\"\nmv \"$ZVO_TEST_STARTED.tmp\" \"$ZVO_TEST_STARTED\"\n";
}

// Records what the start-up asked of the program's own operations; Login answers as scripted
// (by default as the base does) and may change the values it is given.
class TRecordingApp : public TInitAppBase {
public:
    enum TAnswer { aBase, aTrue, aFalse };
    static inline TAnswer answer = aBase;
    static inline std::string newUser;

    int logins = 0;
    bool shown = false;
    std::string connectionSeen;
    std::vector<std::string> errors;

    bool Login(std::string &conexion, std::string &usuario, std::string &rol, std::string &contrasena,
               bool mostrarDialogo) override
    {
        ++logins;
        shown = mostrarDialogo;
        connectionSeen = conexion;
        if (!newUser.empty())
            usuario = newUser;
        if (answer == aBase)
            return TInitAppBase::Login(conexion, usuario, rol, contrasena, mostrarDialogo);
        return answer == aTrue;
    }
    void MostrarError(const std::string &mensaje) override { errors.push_back(mensaje); }
};

class StartUpFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path().toStdString();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"}) {
            const char *v = std::getenv(name);
            saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root + "/etc").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        std::filesystem::create_directories(root + "/home");
        previousFolder = QDir::currentPath();
        QDir::setCurrent(dir.path());
        {
            TLineServiceStandIn gone("");
            closedPort = gone.Port();
        }
        SetLockProbePort(closedPort);
        TRecordingApp::answer = TRecordingApp::aBase;
        TRecordingApp::newUser.clear();
        program = root + "/prog/ZovraSii";
        WriteFile(program, ProgramText("1.0.0"));
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    void TearDown() override
    {
        TraceInit(tlNone, "", "", -1, false, false);
        SetLockProbePort(kLockProbePort);
        QDir::setCurrent(previousFolder);
        for (const auto &s : saved) {
            if (s.second)
                setenv(s.first.c_str(), s.second->c_str(), 1);
            else
                unsetenv(s.first.c_str());
        }
    }

    std::unique_ptr<TRecordingApp> Start(std::vector<std::string> args = {}, bool forzarLogin = false)
    {
        args.insert(args.begin(), program);
        return TInitAppBase::Create<TRecordingApp>("SII", "ZovraSii", ".vqz", &TZvoAppOpt::staticMetaObject,
                                                   &TZvoAppOpt::staticMetaObject, forzarLogin, args);
    }
    // The message a start fails with; empty when it does not fail.
    std::string StartError(std::vector<std::string> args = {})
    {
        try {
            Start(std::move(args));
        } catch (const std::exception &e) {
            return e.what();
        }
        return "";
    }

    std::string SystemFile() const { return root + "/etc/ZovraSii/ZovraSii.xml"; }
    std::string UserFolder() const { return root + "/config/ZovraSii/"; }
    std::string UserFile(const std::string &key) const { return UserFolder() + key + "/ZovraSii.xml"; }

    QTemporaryDir dir;
    std::string root, program;
    int closedPort = 0;

private:
    std::map<std::string, std::optional<std::string>> saved;
    QString previousFolder;
};

} // namespace startup
