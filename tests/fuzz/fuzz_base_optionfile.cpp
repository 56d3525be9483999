// Option files: any bytes either load or raise a clear error, never crash or hang; what loads
// is saved over the same text, and saving that result again changes no byte.
#include "base/options/zvoappopt.h"
#include "base/core/zvoexception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    auto first = TZvoOption::CreateRoot<TZvoAppOpt>("CONFIG", "ZovraSii", &TZvoAppOpt::staticMetaObject, ".vqz");
    QByteArray saved;
    try {
        first->LoadXMLFromBytes(input, "fuzz.xml");
        first->MigrateCertificates();
        saved = first->SaveXMLToBytes(input, "fuzz.xml", false);
    } catch (const EZvoError &) {
        return 0;
    }
    auto second = TZvoOption::CreateRoot<TZvoAppOpt>("CONFIG", "ZovraSii", &TZvoAppOpt::staticMetaObject, ".vqz");
    try {
        second->LoadXMLFromBytes(saved, "saved.xml");
        second->MigrateCertificates();
        if (second->SaveXMLToBytes(saved, "saved.xml", false) != saved)
            std::abort();
    } catch (const EZvoError &) {
        std::abort();  // what we wrote ourselves must read back
    }
    return 0;
}
