#pragma once

#include "procedure_clients/tithelist/frm_main.h"

#include <QListWidget>
#include <QtTest>

namespace pubs::tithelist {

// Clicks Tithelist's entry with this text, as the user does.
inline void choosePercentage(frmMain& window, const QString& percentage) {
    const QList<QListWidgetItem*> found = window.lstRoyalty->findItems(percentage, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(percentage));
    window.lstRoyalty->scrollToItem(found.front());
    QTest::mouseClick(window.lstRoyalty->viewport(), Qt::LeftButton, {},
                      window.lstRoyalty->visualItemRect(found.front()).center());
}

}  // namespace pubs::tithelist
