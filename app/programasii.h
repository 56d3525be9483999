#pragma once

// The program's body, in its order: the start-up object (options, installation, login), the
// self-update, the single-instance check, the main window, then the main data module; then
// the message loop until the main window closes. Returns the process's exit code.
int EjecutarZovraSii(int argc, char **argv);

// A start for tests of the whole program (environment ZOVRASII_PRUEBA, ";"-separated
// "captura=<png>", "marca=<file>", "cerrar=<ms>" and "acercade", which opens the About box): once the main window is ready with its
// company, its picture is saved and its menus traced (or, with marca, the file is written at its
// first paint), and after the given time it is closed as a user would.
void PrepararPrueba(class QWidget *ventanaPrincipal);
