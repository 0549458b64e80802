#pragma once

#include "platform/forms/standard_keys.h"

#include <QList>
#include <QUrl>

namespace pubs::forms {

// Takes the pages the suite's windows open in the desktop's browser, in a test, and keeps their
// URLs in order; each counts as opened unless the recorder was made to fail, as a desktop
// without a browser does. Installed for its lifetime.
//
//   UrlRecorder opened;
//   QTest::keyClick(&window, Qt::Key_F1);
//   QCOMPARE(opened.urls().size(), 1);
class UrlRecorder {
public:
    enum class Outcome { Opens, Fails };
    explicit UrlRecorder(Outcome outcome = Outcome::Opens) {
        setUrlOpener([this, outcome](const QUrl& url) {
            urls_.append(url);
            return outcome == Outcome::Opens;
        });
    }
    ~UrlRecorder() { setUrlOpener({}); }
    UrlRecorder(const UrlRecorder&) = delete;
    UrlRecorder& operator=(const UrlRecorder&) = delete;

    const QList<QUrl>& urls() const { return urls_; }

private:
    QList<QUrl> urls_;
};

}  // namespace pubs::forms
