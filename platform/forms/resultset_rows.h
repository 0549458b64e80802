#pragma once

#include "contracts/rdo/rdo_resultset.h"
#include "platform/forms/record_source.h"

namespace pubs::forms {

// A result set of the remote-data object model seen as a record source: the rows of the
// RemoteData control, and of a window that drives its result set itself and shows the conflict
// view for it (resolveRowConflict). It shares the result set with whoever else holds it.
class ResultsetRows : public RecordSource {
public:
    explicit ResultsetRows(rdo::rdoResultset resultset) : resultset_(std::move(resultset)) {}

    bool atStart() const override { return resultset_.BOF(); }
    bool atEnd() const override { return resultset_.Eof(); }
    void moveFirst() override { resultset_.MoveFirst(); }
    void movePrevious() override { resultset_.MovePrevious(); }
    void moveNext() override { resultset_.MoveNext(); }
    void moveLast() override { resultset_.MoveLast(); }
    QVariant value(const QString& field) const override { return resultset_.rdoColumns(field).Value(); }
    void setValue(const QString& field, const QVariant& value) override;
    // rdConcurValues opens nothing but updatable result sets.
    bool updatable() const override { return true; }
    RowEditMode editMode() const override;
    void edit() override { resultset_.Edit(); }
    void update() override { resultset_.Update(); }
    void cancelUpdate() override;
    QVariant originalValue(const QString& field) const override;
    QVariant storedValue(const QString& field) const override;
    bool storedRowGone() const override { return resultset_.Status() == rdo::rdRowDBDeleted; }
    void resyncUnderlyingValues() override { resultset_.ResyncUnderlyingValues(); }

protected:
    rdo::rdoResultset& resultset() { return resultset_; }

private:
    rdo::rdoResultset resultset_;
};

}  // namespace pubs::forms
