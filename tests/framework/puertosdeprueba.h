#pragma once
// The demo company listens on UDP ports 34560 and up. Test programs run side by side, so each
// suite moves them to a block of four free ports of its own.
#include "base/system/processutils.h"
#include "support/testdb.h"

#include <string>

#include <unistd.h>

// The first block of four free ports from 40000 on, picked by the process id and
// `desplazamiento` (which keeps the suites of one program apart); 0 when none is free.
inline int BloquePuertosLibres(int desplazamiento)
{
    for (int tries = 0; tries < 200; ++tries) {
        const int base = 40000 + static_cast<int>((getpid() * 4 + tries * 4 + desplazamiento) % 20000);
        bool free = true;
        for (int p = base; p < base + 4 && free; ++p)
            free = IsFreePort(p, 17);
        if (free)
            return base;
    }
    return 0;
}

// Moves the demo's listening ports to the block that starts at puerto0.
inline void MoverPuertosDemo(const TTestDB &db, int puerto0)
{
    db.Execute("update Z_PUERTO_ESCUCHA set PUERTO = PUERTO - 34560 + " + std::to_string(puerto0));
}
