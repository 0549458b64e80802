#pragma once

#include <QWidget>

namespace pubs::forms {
class ListView;
}

namespace pubs::author_list {

// Penroll's one window: every author in a list, read once when the window loads. The
// connection lives only while load() runs, so the list is a snapshot.
class frmAuthors : public QWidget {
    Q_OBJECT

public:
    explicit frmAuthors(QWidget* parent = nullptr);

    // The window's load handler; runs before the window is first shown. When the database
    // cannot be read it shows the provider's messages and leaves the list empty; so it does,
    // with the list's message, when two authors' ids read as the same key.
    void load();

    forms::ListView* penroll;
};

}  // namespace pubs::author_list
