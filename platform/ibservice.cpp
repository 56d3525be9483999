/*
 * Implements TIBServerProperties on the client library's service-manager calls. Attach builds a
 * service parameter block from the user_name and password entries of Params and attaches by name.
 * Query needs an attached handle; it sends a single information item and returns that item's text.
 * The Fetch methods fill the public text fields through Query. The destructor detaches and ignores
 * the status, while Detach raises an error on failure.
 */
#include "platform/ibservice.h"

#include "platform/iberror.h"

#include <ibase.h>

#include <vector>

namespace {

// Appends a tag, a one-byte length and the bytes; values longer than 255 bytes are cut to 255, the
// most the length byte can hold.
void AddSpbString(std::vector<char> &spb, char tag, const std::string &value)
{
    spb.push_back(tag);
    spb.push_back(static_cast<char>(value.size() > 255 ? 255 : value.size()));
    spb.insert(spb.end(), value.begin(), value.begin() + (value.size() > 255 ? 255 : value.size()));
}

} // namespace

TIBServerProperties::~TIBServerProperties()
{
    if (handle_) {
        ISC_STATUS_ARRAY status;
        // The status is ignored so that destruction never throws.
        isc_service_detach(status, &handle_);
        handle_ = 0;
    }
}

void TIBServerProperties::Attach()
{
    // Calling Attach on an attached object does nothing.
    if (handle_)
        return;
    if (LoginPrompt)
        IBClientError("El dialogo de login de ibexpress está desactivado.");
    // The block opens with the version pair; any Params entry other than user_name and password is
    // skipped.
    std::vector<char> spb{isc_spb_version, isc_spb_current_version};
    for (int i = 0; i < params_.Count(); ++i) {
        const std::string name = params_.Names(i);
        const std::string value = params_.ValueFromIndex(i);
        if (name == "user_name")
            AddSpbString(spb, isc_spb_user_name, value);
        else if (name == "password")
            AddSpbString(spb, isc_spb_password, value);
    }
    // For TCP, a ServerName of "db1/3051" becomes "db1/3051:service_mgr".
    const std::string service = Protocol == ibLocal ? "service_mgr" : ServerName + ":service_mgr";
    ISC_STATUS_ARRAY status;
    if (isc_service_attach(status, 0, service.c_str(), &handle_, static_cast<unsigned short>(spb.size()),
                           spb.data())) {
        // Reset so that Active() stays false after a failed attach.
        handle_ = 0;
        IBDataBaseError(status, 65535, "Attach to " + service);
    }
}

void TIBServerProperties::Detach()
{
    if (!handle_)
        return;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS failed = isc_service_detach(status, &handle_);
    // Cleared even when the call fails, so the object counts as detached and a later Attach starts
    // anew.
    handle_ = 0;
    if (failed)
        IBDataBaseError(status, 65535);
}

std::string TIBServerProperties::Query(char item)
{
    if (!handle_)
        IBClientError("Service not attached");
    std::vector<char> buffer(4096);
    ISC_STATUS_ARRAY status;
    char request[] = {item};
    if (isc_service_query(status, &handle_, nullptr, 0, nullptr, sizeof request, request,
                          static_cast<unsigned short>(buffer.size()), buffer.data()))
        IBDataBaseError(status, 65535);
    // The reply holds the item byte, a two-byte little-endian length, then the text; a length of
    // 30 gives bytes 3 to 32. A reply led by another item, or a length that runs past the buffer,
    // gives "".
    if (static_cast<unsigned char>(buffer[0]) != static_cast<unsigned char>(item))
        return std::string();
    const int length = static_cast<int>(isc_vax_integer(buffer.data() + 1, 2));
    if (length < 0 || length + 3 > static_cast<int>(buffer.size()))
        return std::string();
    return std::string(buffer.data() + 3, static_cast<size_t>(length));
}

void TIBServerProperties::FetchVersionInfo()
{
    ServerVersion = Query(isc_info_svc_server_version);
    ServerImplementation = Query(isc_info_svc_implementation);
}

void TIBServerProperties::FetchConfigParams()
{
    BaseLocation = Query(isc_info_svc_get_env);
}
