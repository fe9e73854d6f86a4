// The library's boundary: the load-time start-up and the three entry points
// the host calls, in this order: DBSync, Ex_F_RelBalancete (any number of
// times), LibExit. Exceptions raised while an entry point runs travel back
// to the host.
#include "module/U_Module.h"

#include <QApplication>
#include <cstdio>

namespace {

// The module runs on the host's Qt application; a host without one gets
// the module's own.
QApplication* ownApplication = nullptr;

struct StartUp {
    StartUp() {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "balancete";
            static char* argv[] = {name, nullptr};
            ownApplication = new QApplication(argc, argv);
        }
        try {
            module::startUp();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "balancete: start-up failed: %s\n", e.what());
        }
    }
} startUp;

}  // namespace

extern "C" {

void DBSync(void* /*application*/, void* handle, void* /*screen*/) { module::dbSync(handle); }

void Ex_F_RelBalancete(void* /*application*/, unsigned char modal) { module::openTrialBalance(modal != 0); }

void LibExit() {
    module::libExit();
    delete ownApplication;
    ownApplication = nullptr;
}
}
