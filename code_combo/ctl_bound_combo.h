#pragma once

// Codepick's contract with its hosts: the control ctlBoundCombo, its dual interface
// _ctlBoundCombo and its event interface __ctlBoundCombo. A host creates the control by
// kCtlBoundComboProgId through the component runtime and places it (platform/forms/control_site.h);
// it calls the interface through its table or by name.
//
// The control is a combo box that fills its list with the code values of one code type, read
// from the desktop database object its host hands it (objDatabase) with this query, the code
// type bound to its one parameter:
//
//   SELECT CodeValue10 FROM Code10 WHERE CodeType10 = :CodeType ORDER BY CodeValue10
//
// Its Text is the property a host binds to a field of its data source: bindable, default-bound,
// display-bound, and it requests edits.
//
// Its stored properties, named values written in this order and each left out at its default:
// BackColor (0x80000005), ForeColor (0x80000008), Enabled (true), Font (the container's ambient
// font), BackStyle (0), BorderStyle (0), ListIndex (0), Text ("Bound Combo"), objDatabase (none),
// strCodeType (""). Names are matched without regard to case. Reading them never loads the list.
// Colours are 32-bit colour values (0x00BBGGRR, or a
// system colour by index with the high bit set; see platform/forms/ole_types.h).

#include "platform/com/dispatch.h"

#include <cstdint>
#include <limits>

namespace pubs::codepick {

// The type library: "Codepick", version 1.0, locale 1033.
constexpr com::Guid kLibraryId = com::Guid::literal("{EF50C1D0-C73B-11D1-83D0-002078124F06}");
constexpr std::uint16_t kLibraryMajorVersion = 1;
constexpr std::uint16_t kLibraryMinorVersion = 0;
constexpr std::uint32_t kLibraryLocale = 1033;
constexpr com::Guid kCtlBoundComboClassId = com::Guid::literal("{EF50C1D2-C73B-11D1-83D0-002078124F06}");
inline constexpr char16_t kCtlBoundComboProgId[] = u"Codepick.ctlBoundCombo";

// Reload (or setting objDatabase with a code type) without a database object: the number of
// "Object variable not set", as a late-bound caller expects it.
constexpr com::Status kNoDatabaseError = static_cast<com::Status>(0x800A005B);
// ListIndex set to an entry the list does not have: "Invalid property value".
constexpr com::Status kInvalidPropertyValue = static_cast<com::Status>(0x800A017C);
// A Reload of a code type with more values than the 16-bit ListCount and ListIndex can count
// (kMaxListCount): "Overflow". The list then holds the first kMaxListCount values.
constexpr com::Status kOverflow = static_cast<com::Status>(0x800A0006);
constexpr int kMaxListCount = std::numeric_limits<std::int16_t>::max();

// Dispatch ids of _ctlBoundCombo: the standard ids for the standard properties, so a host's
// notifications and bindings know them.
namespace dispid {
constexpr com::DispId kBackColor = -501;
constexpr com::DispId kForeColor = -513;
constexpr com::DispId kEnabled = -514;
constexpr com::DispId kFont = -512;
constexpr com::DispId kBackStyle = -502;
constexpr com::DispId kBorderStyle = -504;
constexpr com::DispId kRefresh = -550;
constexpr com::DispId kListCount = 0x68030008;
constexpr com::DispId kListIndex = 0x68030009;
constexpr com::DispId kStyle = 0x6803000A;
constexpr com::DispId kText = -517;
constexpr com::DispId kObjDatabase = 0x6803000C;
constexpr com::DispId kStrCodeType = 0x6803000D;
constexpr com::DispId kReload = 0x6003000E;
}  // namespace dispid

// Dispatch ids of the events of __ctlBoundCombo, in declaration order. Every argument is passed
// by reference: a handler's change is what the control goes on with.
namespace eventid {
// "Occurs when the user presses and then releases a mouse button over an object."
// Raised when the user chooses an entry (with the mouse or the arrow keys); then "Text" is
// notified changed.
constexpr com::DispId kClick = 1;
// "Occurs when the user presses and releases a mouse button and then presses and releases it
// again over an object."
constexpr com::DispId kDblClick = 2;
// "Occurs when the user presses a key while an object has the focus."
// (KeyCode, Shift: 16-bit integers)
constexpr com::DispId kKeyDown = 3;
// "Occurs when the user presses and releases an ANSI key."  (KeyAscii: 16-bit integer; 0 keeps
// the key out of the combo)
constexpr com::DispId kKeyPress = 4;
// "Occurs when the user releases a key while an object has the focus."  (KeyCode, Shift)
constexpr com::DispId kKeyUp = 5;
// The next four are declared and never raised.
// "Occurs when the user presses the mouse button while an object has the focus."
// (Button, Shift: 16-bit integers; X, Y: single-precision numbers)
constexpr com::DispId kMouseDown = 6;
// "Occurs when the user moves the mouse."  (as MouseDown)
constexpr com::DispId kMouseMove = 7;
// "Occurs when the user releases the mouse button while an object has the focus."  (as MouseDown)
constexpr com::DispId kMouseUp = 8;
// "Occurs when the contents of a control have changed."  (typing only notifies "Text" changed)
constexpr com::DispId kChange = 9;
}  // namespace eventid

// The default interface, members in interface order. "Notifies X": the control tells its
// container that property X changed, after the new value is in place. Each member's help string
// is quoted first.
struct _ctlBoundCombo : com::IDispatch {
    static constexpr auto kIid =
        com::interfaceId<_ctlBoundCombo, com::IDispatch>("{EF50C1D1-C73B-11D1-83D0-002078124F06}");

    // "Returns/sets the background color used to display text and graphics in an object."
    // The combo's back colour; notifies "BackColor".
    virtual com::Status get_BackColor(std::int32_t* color) = 0;
    virtual com::Status put_BackColor(std::int32_t New_BackColor) = 0;
    // "Returns/sets the foreground color used to display text and graphics in an object."
    // The combo's fore colour; notifies "ForeColor".
    virtual com::Status get_ForeColor(std::int32_t* color) = 0;
    virtual com::Status put_ForeColor(std::int32_t New_ForeColor) = 0;
    // "Returns/sets a value that determines whether an object can respond to user-generated
    // events."  The combo's enabled state; notifies "Enabled".
    virtual com::Status get_Enabled(com::VariantBool* enabled) = 0;
    virtual com::Status put_Enabled(com::VariantBool New_Enabled) = 0;
    // "Returns a Font object."  The combo's font object (platform/com/font_object.h); setting
    // it by reference makes the combo use it, and notifies "Font".
    virtual com::Status get_Font(com::IDispatch** font) = 0;
    virtual com::Status putref_Font(com::IDispatch* New_Font) = 0;
    // "Indicates whether a Label or the background of a Shape is transparent or opaque."
    // Stored and persisted, applied to nothing; notifies "BackStyle".
    virtual com::Status get_BackStyle(std::int16_t* style) = 0;
    virtual com::Status put_BackStyle(std::int16_t New_BackStyle) = 0;
    // "Returns/sets the border style for an object."  Stored and persisted, applied to nothing;
    // notifies "BorderStyle".
    virtual com::Status get_BorderStyle(std::int16_t* style) = 0;
    virtual com::Status put_BorderStyle(std::int16_t New_BorderStyle) = 0;
    // "Forces a complete repaint of a object."
    virtual com::Status Refresh() = 0;
    // "Returns the number of items in the list portion of a control."
    virtual com::Status get_ListCount(std::int16_t* count) = 0;
    // "Returns/sets the index of the currently selected item in the control."  -1 when none;
    // setting it selects that entry and notifies "ListIndex". A stored index the empty list
    // could not take is kept (and read back) until the next Reload applies it, unless a text is
    // set or typed first: a value a data source wrote into Text is never replaced by it.
    virtual com::Status get_ListIndex(std::int16_t* index) = 0;
    virtual com::Status put_ListIndex(std::int16_t New_ListIndex) = 0;
    // "Returns/sets a value that determines the type of control and the behavior of its list
    // box portion."  Always 0: an editable text field with a drop-down list.
    virtual com::Status get_Style(std::int16_t* style) = 0;
    // "Returns/sets the text contained in the control."  Setting it first asks the container
    // whether "Text" may change; only if it may, the text changes and "Text" is notified. The
    // user's changes are asked for the same way, before they are made: while the container
    // refuses them the combo is read-only (no typing, the list neither opens nor moves).
    virtual com::Status get_Text(com::ComString* text) = 0;
    virtual com::Status put_Text(com::ComString New_Text) = 0;
    // The database object the list is read from; the host owns it and keeps it open, the
    // control only holds the reference. Setting it notifies "objDatabase", then reloads the list
    // when the code type is not empty.
    virtual com::Status get_objDatabase(com::IDispatch** database) = 0;
    virtual com::Status putref_objDatabase(com::IDispatch* New_objDatabase) = 0;
    // The code type whose values the list holds; setting it notifies "strCodeType" and does not
    // reload the list.
    virtual com::Status get_strCodeType(com::ComString* codeType) = 0;
    virtual com::Status put_strCodeType(com::ComString New_strCodeType) = 0;
    // Empties the list and, for a non-empty code type, refills it with that type's code values
    // in ascending order (NULL as an empty entry). The combo's text stays. A failure of the
    // database object ends the reload there and reaches the caller, the entries read so far in
    // the list.
    virtual com::Status Reload() = 0;
};

// The event interface: dispatch only, its members the events above, called through Invoke.
struct __ctlBoundCombo : com::IDispatch {
    static constexpr auto kIid =
        com::interfaceId<__ctlBoundCombo, com::IDispatch>("{EF50C1D3-C73B-11D1-83D0-002078124F06}");
};

}  // namespace pubs::codepick
