/*
 * Picks the writer for a file's extension and makes the write all-or-nothing. The data goes to a
 * hidden temporary file in the target's folder, which takes the earlier file's mode, is flushed to
 * disk and is then renamed onto the target. TTemporal removes that temporary file on any exit
 * before the rename, including an exception from a writer.
 */
#include "database/dataset/datasetexport.h"

#include "base/core/zvoexception.h"
#include "database/dataset/csvexport.h"
#include "database/dataset/sylkexport.h"
#include "database/dataset/xlsxexport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Extension(const std::string &fileName)
{
    // Only the part after the last "/" counts: "dir.v2/data" has no extension, and "data.CSV"
    // yields ".CSV", which ExportFormatSupported refuses.
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return fileName.substr(dot);
}

// Removes the temporary file unless it was renamed into place.
struct TTemporal {
    std::string name;
    bool keep = false;
    ~TTemporal()
    {
        if (!keep && !name.empty())
            ::unlink(name.c_str());
    }
};

std::string ErrorText() { return std::strerror(errno); }

int WriteStream(TDataSet &dataSet, const std::string &temp, const std::string &ext)
{
    // Both the open and the close are checked, since buffered data can fail to write only when
    // close flushes it.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out)
        throw EZvoError("No se puede escribir el fichero " + temp);
    // Any extension other than .slk that reaches here is .csv, because xlsx is written by name.
    const int n = ext == ".slk" ? ExportDatasetToSylk(dataSet, out, false, {}) : ExportDatasetToCsv(dataSet, out);
    out.close();
    if (out.fail())
        throw EZvoError("No se puede escribir el fichero " + temp);
    return n;
}

}  // namespace

bool ExportFormatSupported(const std::string &extension)
{
    return extension == ".slk" || extension == ".xlsx" || extension == ".csv";
}

int ExportDatasetToFile(TDataSet &dataSet, const std::string &fileName)
{
    const std::string ext = Extension(fileName);
    if (!ExportFormatSupported(ext))
        throw EZvoError("No se puede exportar al formato \"" + ext + "\": use .xlsx, .slk o .csv");
    const size_t slash = fileName.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : fileName.substr(0, slash);
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    std::vector<char> pattern;
    // The temporary file sits in the target's own folder so the rename stays on one file system:
    // "out/data.csv" gives "out/.data.csv.XXXXXX", and a bare "data.csv" gives
    // "./.data.csv.XXXXXX".
    const std::string p = folder + "/." + base + ".XXXXXX";
    pattern.assign(p.begin(), p.end());
    pattern.push_back('\0');
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw EZvoError("No se puede crear el fichero temporal en la carpeta " + folder + ": " + ErrorText());
    ::close(fd);
    TTemporal temp{pattern.data()};
    const int n = ext == ".xlsx" ? ExportDatasetToXlsx(dataSet, temp.name) : WriteStream(dataSet, temp.name, ext);
    // An earlier file keeps its mode; a new one is its owner's only (it may hold tax data).
    struct stat st {};
    if (::stat(fileName.c_str(), &st) == 0)
        ::chmod(temp.name.c_str(), st.st_mode & 07777);
    // The contents are forced to disk before the rename so the target name never points at
    // unwritten data.
    const int sync = ::open(temp.name.c_str(), O_RDONLY);
    if (sync >= 0) {
        ::fsync(sync);
        ::close(sync);
    }
    if (::rename(temp.name.c_str(), fileName.c_str()) != 0)
        throw EZvoError("No se puede escribir el fichero " + fileName + ": " + ErrorText());
    temp.keep = true;
    return n;
}
