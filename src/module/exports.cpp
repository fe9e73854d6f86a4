// The library's boundary: the load-time start-up and the three entry points
// the host calls, in this order: DBSync, Ex_F_RelBalancete (any number of
// times), LibExit. Exceptions raised while an entry point runs travel back
// to the host.
#include "module/U_Module.h"

#include <QApplication>
#include <exception>

namespace {

// The module runs on the host's Qt application; a host without one gets
// the module's own.
QApplication* ownApplication = nullptr;

// A start-up failure cannot travel anywhere at load time: the first entry
// point raises it instead.
std::exception_ptr startUpFailure;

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
        } catch (...) {
            startUpFailure = std::current_exception();
        }
    }
} startUp;

void checkStartUp() {
    if (startUpFailure) std::rethrow_exception(startUpFailure);
}

}  // namespace

extern "C" {

void DBSync(void* /*application*/, void* handle, void* /*screen*/) {
    checkStartUp();
    module::dbSync(handle);
}

void Ex_F_RelBalancete(void* /*application*/, unsigned char modal) {
    checkStartUp();
    module::openTrialBalance(modal != 0);
}

void LibExit() {
    module::libExit();
    delete ownApplication;
    ownApplication = nullptr;
}
}
