#pragma once

// Registers under their class names the form classes that menus and commands of ZovraSii
// open by name (the generic data forms, the register-sheet form...).
void RegistrarFormulariosSii();
