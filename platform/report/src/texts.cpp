/*
 * Holds the one shared, changeable set of report texts.
 */
#include "report/texts.h"

namespace report {

Texts& texts() {
    static Texts t;
    return t;
}

}  // namespace report
