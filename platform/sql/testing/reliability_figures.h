#pragma once

#include <QString>

namespace pubs::testing {

// One figure of docs/reliability.md: of `tried` cases of `what`, `sound` were handled soundly;
// `detail` says more in a few words. With PUBS_RELIABILITY_FIGURES naming a file the figure is
// appended to it as a line of tab-separated fields; scripts/reliability runs the tests with it
// set and writes the page from those lines. Without it nothing is written.
void recordFigure(const QString& area, const QString& what, qint64 tried, qint64 sound,
                  const QString& detail = {});

}  // namespace pubs::testing
