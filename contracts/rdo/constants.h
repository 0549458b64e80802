#pragma once

// The remote-data object model's constants, with the numeric values the programs pass.
namespace pubs::rdo {

enum ResultsetTypeConstants : int {
    rdOpenForwardOnly = 0,
    rdOpenKeyset = 1,
};

enum LockTypeConstants : int {
    rdConcurReadOnly = 1,
    rdConcurValues = 4,
};

// Options of OpenResultset and Execute.
enum OptionConstants : int {
    rdOptionNone = 0,
    rdExecDirect = 64,
};

enum ParameterDirectionConstants : int {
    rdParamInput = 0,
    rdParamInputOutput = 1,
    rdParamOutput = 2,
    rdParamReturnValue = 3,
};

enum EditModeConstants : int {
    rdEditNone = 0,
    rdEditInProgress = 1,
    rdEditAdd = 2,
};
// The current row's status, as rdoResultset.Status reports it.
enum RowStatusConstants : int {
    rdRowUnmodified = 0,
    rdRowModified = 1,   // being edited, not yet written
    rdRowNew = 2,        // being added, not yet written
    rdRowDBDeleted = 4,  // an Update was refused because someone else deleted the row
};

}  // namespace pubs::rdo
