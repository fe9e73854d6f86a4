// The device that text is measured on while pages are laid out: a fine
// resolution, so that line breaks and heights do not depend on the device
// the pages are drawn on later.
#pragma once

#include <QPaintDevice>

namespace report {

QPaintDevice& measureDevice();
double measureDotsPerMm();

}  // namespace report
