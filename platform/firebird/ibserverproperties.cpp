/*
 * Attaches to a Firebird services manager, asks it for single text items and detaches. Attach may
 * first pass a copy of Params through the login handler, then builds a service parameter buffer
 * from user_name and password, attaches, and stores the handle. QueryString and its three wrappers
 * need that handle and read one item's length-prefixed text from the reply. Detach and the
 * destructor release the handle, the destructor ignoring any error.
 */
#include "platform/firebird/ibserverproperties.h"

#include "base/core/trace.h"
#include "platform/firebird/iberror.h"

#include <ibase.h>
#include <vector>

namespace {

// Each entry is the item byte, one length byte, then the bytes, which is why longer values are
// refused; "SYSDBA" becomes the item, 6, then six bytes.
void AddSpbString(std::vector<char> &spb, char item, const std::string &value)
{
    if (value.size() > 255)
        IBClientError("Service parameter too long (more than 255 bytes)");
    spb.push_back(item);
    spb.push_back(static_cast<char>(value.size()));
    spb.insert(spb.end(), value.begin(), value.end());
}

}  // namespace

TIBServerProperties::~TIBServerProperties()
{
    if (handle_ != 0) {
        ISC_STATUS_ARRAY status;
        isc_service_detach(status, &handle_);
        handle_ = 0;
    }
}

void TIBServerProperties::Attach()
{
    if (Active())
        return;
    if (LoginPrompt) {
        if (!OnLogin)
            throw EZvoError("El dialogo de login de ibexpress está desactivado.");
        TStringList copy;
        copy.Assign(params_);
        OnLogin(*this, copy);
        params_.Assign(copy);
    }
    // Local or an empty server name attaches to "service_mgr" itself; otherwise the host is
    // prefixed, as in "db1/3050:service_mgr".
    std::string service = Protocol == Local || ServerName.empty() ? "service_mgr" : ServerName + ":service_mgr";
    std::vector<char> spb{isc_spb_version, isc_spb_current_version};
    // Lines without a name are skipped; any other name raises before anything is sent to the
    // server.
    for (int i = 0; i < params_.Count(); ++i) {
        std::string name = params_.Names(i);
        if (name == "user_name")
            AddSpbString(spb, isc_spb_user_name, params_.ValueFromIndex(i));
        else if (name == "password")
            AddSpbString(spb, isc_spb_password, params_.ValueFromIndex(i));
        else if (!name.empty())
            IBClientError("Unknown service parameter \"" + params_.Strings(i) + "\"");
    }
    ISC_STATUS_ARRAY status;
    FB_API_HANDLE handle = 0;
    // The handle is filled in a local and reaches handle_ only after CheckStatus passes, so a
    // failed attach leaves the object inactive.
    isc_service_attach(status, 0, service.c_str(), &handle, static_cast<unsigned short>(spb.size()), spb.data());
    CheckStatus(status, 65535);
    handle_ = handle;
}

void TIBServerProperties::Detach()
{
    if (!Active())
        return;
    ISC_STATUS_ARRAY status;
    isc_service_detach(status, &handle_);
    // The handle is cleared before the status is checked, so even a failed detach leaves the
    // object detached.
    handle_ = 0;
    CheckStatus(status, 65535);
}

std::string TIBServerProperties::QueryString(char item)
{
    if (!Active())
        IBClientError("Service is not attached");
    char request[] = {item};
    std::vector<char> buffer(4096);
    ISC_STATUS_ARRAY status;
    isc_service_query(status, &handle_, nullptr, 0, nullptr, sizeof request, request,
                      static_cast<unsigned short>(buffer.size()), buffer.data());
    CheckStatus(status, 65535);
    // The reply is the item byte, a two-byte little-endian length, then the text; the length is
    // clamped to the buffer, so an item 5 0 "hello" reply gives "hello".
    if (buffer[0] != item)
        IBClientError("The server did not answer service item " + std::to_string(static_cast<int>(item)));
    size_t length = static_cast<size_t>(isc_vax_integer(&buffer[1], 2));
    if (length > buffer.size() - 3)
        length = buffer.size() - 3;
    return std::string(&buffer[3], length);
}

std::string TIBServerProperties::ServerVersion()
{
    return QueryString(isc_info_svc_server_version);
}

std::string TIBServerProperties::ServerImplementation()
{
    return QueryString(isc_info_svc_implementation);
}

std::string TIBServerProperties::BaseLocation()
{
    return QueryString(isc_info_svc_get_env);
}
