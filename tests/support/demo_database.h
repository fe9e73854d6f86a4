// A test's own database component on the demo: its login, and on the server
// the application role, without which the server shows no company row.
#pragma once

#include "fixtures.h"

#include <data/database.h>
#include <engine/engine.h>

namespace fixtures {

inline void connectToDemo(data::Database& db, const std::string& target) {
    db.setParamsText(QString::fromStdString(demoParams(target)));
    const std::string role = roleStatement(target);
    if (role.empty()) return;
    db.afterConnect = [role](data::Database& d) { engine::Statement(d.connection(), role).execute(); };
}

}  // namespace fixtures
