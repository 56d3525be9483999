#pragma once
// The self-update: when the company database holds a newer program than the one running, it is
// written into the installation's per-user folder (the start folder), the installation's
// companion files are copied there when newer, and that copy is started.
class TInitAppBase;

// True: a newer program was started and the caller must end without opening any window.
// False: carry on. Skipped (False) with "-x", with DEBUG.Desarrollando, or when the program
// does not run from the installation folder. The flag is not used.
bool ActualizarPrograma(TInitAppBase &app, bool flag);
