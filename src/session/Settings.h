// Settings of the module that do not come from the host.
#pragma once

#include <QString>

namespace settings {

// The password that enables the application role on a connection the module
// opens itself. Read from the file named by BALANCETE_ROLE_PASSWORD_FILE, or
// else from BALANCETE_ROLE_PASSWORD; empty when neither is set.
QString rolePassword();

// The caption naming the software's maker in the report footers, from
// BALANCETE_MAKER_CAPTION; "Korva Software" when it is not set.
QString makerCaption();

}  // namespace settings
