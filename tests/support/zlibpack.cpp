/*
 * Compresses a string at the highest level into one zlib stream.
 */
#include "support/zlibpack.h"

#include <zlib.h>

std::string ZlibPack(const std::string &data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.data()),
              static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
    // compress2 writes the real length back into size, so the worst-case buffer is cut down to it.
    out.resize(size);
    return out;
}
