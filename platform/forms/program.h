#pragma once

#include <QString>

class QApplication;

namespace pubs::forms {

// Start-up of every program of the suite, in the order Qt needs:
//
//   int main(int argc, char* argv[]) {
//       pubs::forms::prepareProgram();
//       QApplication app(argc, argv);
//       pubs::forms::initProgram(app, QStringLiteral("Penroll"));
//       ...
//   }

// Settings that must be made before the QApplication exists: fractional screen scale factors
// are passed through, so twips map to the same physical size on every screen.
void prepareProgram();

// `title` is the deliverable's name: the application name (which names its settings) and the
// display name that message boxes without a title of their own carry.
void initProgram(QApplication& app, const QString& title);

}  // namespace pubs::forms
