#pragma once

#include "accountsets/ServerAddress.h"

namespace ini {
class IniFile;
}

namespace accountsets {

// The lookup service's settings from Default.ini [Hostmate]: ServiceHost, LookupHost,
// NamespaceUri, DomainWords (comma-separated), TimeoutSeconds. Defaults without a file.
ServerAddressSettings loadServerAddressSettings(const ini::IniFile* ini);

}  // namespace accountsets
