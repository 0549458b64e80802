#pragma once

// The object model's constants, with the numeric values the programs pass.
namespace pubs::ado {

enum CursorTypeEnum : int {
    adOpenUnspecified = -1,
    adOpenForwardOnly = 0,
    adOpenKeyset = 1,
    adOpenDynamic = 2,
    adOpenStatic = 3,
};

enum LockTypeEnum : int {
    adLockUnspecified = -1,
    adLockReadOnly = 1,
    adLockPessimistic = 2,
    adLockOptimistic = 3,
    adLockBatchOptimistic = 4,
};

// Options of Open and Execute; -1 leaves the kind of source to the object model.
enum CommandTypeEnum : int {
    adCmdUnspecified = -1,
    adCmdText = 1,
    adCmdTable = 2,
    adCmdStoredProc = 4,
    adCmdUnknown = 8,
};

enum ConnectOptionEnum : int { adConnectUnspecified = -1 };

enum CursorLocationEnum : int { adUseServer = 2, adUseClient = 3 };

enum AffectEnum : int { adAffectCurrent = 1, adAffectGroup = 2, adAffectAll = 3 };

enum ObjectStateEnum : int { adStateClosed = 0, adStateOpen = 1 };
// The flags of Recordset.Status that the object model reports.
enum RecordStatusEnum : int {
    adRecOK = 0,
    adRecConcurrencyViolation = 0x800,  // an optimistic update was refused: the row changed or went
    adRecDBDeleted = 0x40000,           // and it went: the database holds it no more
};

enum DataTypeEnum : int {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adDouble = 5,
    adCurrency = 6,
    adBoolean = 11,
    adBigInt = 20,
    adNumeric = 131,
    adVarChar = 200,
    adVarWChar = 202,
};

enum ParameterDirectionEnum : int {
    adParamUnknown = 0,
    adParamInput = 1,
    adParamOutput = 2,
    adParamInputOutput = 3,
    adParamReturnValue = 4,
};

}  // namespace pubs::ado
