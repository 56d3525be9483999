#pragma once
#include <map>
#include <string>

// Where a form was left: window state, position, size, "WasMaximized" and any panel sizes,
// kept in the user options file as one element named after the form, under the file's root.
// Saving rewrites only that element; everything else in the file stays byte for byte.
class TZvoFormPlacement {
public:
    // Values by name (WindowState, Top, Left, Width, Height, WasMaximized, panel names).
    std::map<std::string, std::string> Valores;

    // False when the file or the form's element is not there (Valores left empty).
    bool Leer(const std::string &fichero, const std::string &formName);
    // Raises when the file exists and cannot be read as XML: nothing is written then.
    void Guardar(const std::string &fichero, const std::string &formName) const;

    std::string Valor(const std::string &nombre, const std::string &defecto = {}) const;
    int Entero(const std::string &nombre, int defecto) const;
};
