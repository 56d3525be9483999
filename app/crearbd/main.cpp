// zovrasii-crear-bd <database> <script.sql>...: creates a company database with the embedded
// engine and runs the scripts in it, in the order given. An existing file is never touched.
// zovrasii-crear-bd --login-demo <options file>: gives the user's options of an installation
// the demo login (SYSDBA) unless they hold a user already.
#include "base/options/zvoappopt.h"
#include "database/access/crearbddesdescripts.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

int LoginDemo(const std::string &fichero)
{
    auto opciones = TZvoOption::CreateRoot<TZvoAppOpt>("CONFIG", "ZovraSii", &TZvoAppOpt::staticMetaObject, ".vqz");
    if (fs::exists(fichero))
        opciones->LoadFromFile(fichero);
    TZvoAppOptBaseDeDatos *bd = opciones->BASE_DE_DATOS();
    if (!bd->Usuario().empty())
        return 0;
    // The embedded engine checks no password, but the login asks for one.
    bd->SetUsuario("SYSDBA");
    bd->SetContrasena("masterkey");
    // The installation's folder holds the password and the trace: the user's alone.
    const fs::path carpeta = fs::absolute(fichero).parent_path();
    fs::create_directories(carpeta);
    fs::permissions(carpeta, fs::perms::owner_all);
    opciones->SaveToFile(fichero);
    ::chmod(fichero.c_str(), 0600);  // it holds a password
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    try {
        if (argc == 3 && std::string(argv[1]) == "--login-demo")
            return LoginDemo(argv[2]);
        if (argc < 3) {
            std::cerr << "uso: " << argv[0] << " <base de datos> <script.sql>...\n"
                      << "     " << argv[0] << " --login-demo <fichero de opciones>\n";
            return 2;
        }
        const std::string path = argv[1];
        if (fs::exists(path)) {
            std::cerr << "La base de datos " << path << " ya existe.\n";
            return 1;
        }
        fs::create_directories(fs::absolute(path).parent_path());
        CrearBDDesdeScripts(path, LeerScripts(std::vector<std::string>(argv + 2, argv + argc)), "WIN1252",
                            {"user_name=SYSDBA"});
    } catch (const std::exception &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
