// Generated pages as a PDF file, written directly: text in embedded
// TrueType subsets (tagged, with widths and a ToUnicode map), lines and
// images. Qt's PDF engine lays out and shapes every string again as it
// draws it; the pages already know where each string goes.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "report/page.h"

namespace report {

// Nothing when a page holds what only Qt's engine draws faithfully (a font
// without TrueType outlines, a character missing from its font, a font
// that Qt would embolden or slant itself...): the caller then draws the
// pages through QPdfWriter.
std::optional<QByteArray> writePdf(const std::vector<Page>& pages, const QString& title);

}  // namespace report
