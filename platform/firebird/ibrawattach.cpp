/*
 * Attaches and detaches with a parameter block passed as raw bytes, reporting failure through the
 * caller's status vector and changing the caller's handle only on success.
 */
#include "platform/firebird/ibrawattach.h"

#include <ibase.h>

static_assert(sizeof(ISC_STATUS) == sizeof(intptr_t), "status words are pointer-sized");
static_assert(ISC_STATUS_LENGTH == kIBStatusLength, "status vector length");

bool IBAttachWithDpb(const std::string &databaseName, const std::string &dpb, unsigned int &handle, intptr_t *status)
{
    FB_API_HANDLE h = 0;
    // The library takes both lengths as short, so anything longer fails before the call with a
    // status built here.
    if (databaseName.size() > 32767 || dpb.size() > 32767) {
        status[0] = isc_arg_gds;
        status[1] = isc_bad_dpb_form;
        status[2] = isc_arg_end;
        return false;
    }
    isc_attach_database(reinterpret_cast<ISC_STATUS *>(status), static_cast<short>(databaseName.size()),
                        databaseName.c_str(), &h, static_cast<short>(dpb.size()), dpb.data());
    if (status[0] == 1 && status[1] != 0)
        return false;
    handle = h;
    return true;
}

bool IBDetach(unsigned int &handle, intptr_t *status)
{
    FB_API_HANDLE h = handle;
    isc_detach_database(reinterpret_cast<ISC_STATUS *>(status), &h);
    if (status[0] == 1 && status[1] != 0)
        return false;
    handle = 0;
    return true;
}
