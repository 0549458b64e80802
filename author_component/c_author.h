#pragma once

// Clerkhall's contract with its clients: the cAuthor class, its dual interface _cAuthor, and
// the error numbers its calls fail with. A client creates the class by kCAuthorClassId through
// the component runtime and calls _cAuthor through its table or by name.
//
// Every failure comes back as the call's status code, one of cAuthorErrors, and a description
// through the thread's error information: a fixed message line, then one line per provider
// message ("<source> reported <number> - <description>"), every line ending in CR LF.

#include "platform/com/dispatch.h"

#include <cstdint>

namespace pubs::clerkhall {

constexpr com::Guid kLibraryId = com::Guid::literal("{D7AD0406-DCB0-11D1-A8E4-002078124F06}");
constexpr std::uint16_t kLibraryMajorVersion = 6;
constexpr std::uint16_t kLibraryMinorVersion = 0;
constexpr com::Guid kCAuthorClassId = com::Guid::literal("{D7AD0408-DCB0-11D1-A8E4-002078124F06}");
constexpr com::Guid kCAuthorErrorsId = com::Guid::literal("{1AAC4EAD-FF45-11D1-93B5-002078124F06}");
inline constexpr char16_t kCAuthorProgId[] = u"Clerkhall.cAuthor";

// The status codes of cAuthor's failures.
enum cAuthorErrors : com::Status {
    aeInsertError = com::kObjectErrorBase + 1,      // NewAuthor
    aeUpdateError = com::kObjectErrorBase + 2,      // UpdateAuthor
    aeDeleteError = com::kObjectErrorBase + 3,      // DeleteAuthor
    aeFillError = com::kObjectErrorBase + 4,        // GetList
    aeInitializeError = com::kObjectErrorBase + 5,  // creation: the connection did not open
};

namespace dispid {
constexpr com::DispId kNewAuthor = 0x60030000;
constexpr com::DispId kUpdateAuthor = 0x60030001;
constexpr com::DispId kDeleteAuthor = 0x60030002;
constexpr com::DispId kGetList = 0x60030003;
}  // namespace dispid

// Arguments are by reference and are never written. The object owns one connection from
// creation to destruction; the recordset GetList returns is tied to it, so a caller reads the
// list while it still holds the object. When the server loses that connection, the call that
// meets the loss fails as any call does, its description saying that the next try connects
// anew, and the next call connects anew (a list read before is closed then).
struct _cAuthor : com::IDispatch {
    static constexpr auto kIid =
        com::interfaceId<_cAuthor, com::IDispatch>("{1AAC4EAC-FF45-11D1-93B5-002078124F06}");

    // Inserts one author; the texts are stored exactly as passed, the contract as 1 or 0.
    virtual com::Status NewAuthor(com::ComString* psau_id, com::ComString* psau_lname,
                                  com::ComString* psau_fname, com::ComString* psphone,
                                  com::ComString* psaddress, com::ComString* pscity,
                                  com::ComString* psstate, com::ComString* pszip,
                                  com::VariantBool* pbcontract) = 0;
    // Rewrites every column but au_id of the author psau_id; an unknown id changes nothing.
    virtual com::Status UpdateAuthor(com::ComString* psau_id, com::ComString* psau_lname,
                                     com::ComString* psau_fname, com::ComString* psphone,
                                     com::ComString* psaddress, com::ComString* pscity,
                                     com::ComString* psstate, com::ComString* pszip,
                                     com::VariantBool* pbcontract) = 0;
    // Deletes the author psau_id; an unknown id changes nothing.
    virtual com::Status DeleteAuthor(com::ComString* psau_id) = 0;
    // The rows of authors that satisfy the condition *psWhere (all of them when it is empty,
    // or psWhere is null), as an open read-only recordset the caller owns; see
    // contracts/ado/automation/recordset_object.h to read it. The condition is the caller's
    // SQL, run as given.
    virtual com::Status GetList(com::ComString* psWhere, com::IDispatch** result) = 0;
};

}  // namespace pubs::clerkhall
