// Settings of the module that do not come from the host.
#pragma once

#include <QString>

namespace settings {

// The password that enables the application role on a connection the module
// opens itself. Read from the file named by BALANCETE_ROLE_PASSWORD_FILE, or
// else from BALANCETE_ROLE_PASSWORD; empty when neither is set.
QString rolePassword();

}  // namespace settings
