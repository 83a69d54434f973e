#pragma once

namespace documents {

// A window holds at most one document.
enum class DocumentState {
    None,      // nothing loaded (window opened, number box changed, emptied or refused)
    New,       // an unknown number became a new document that is not stored yet
    Saved,     // stored, not approved
    Approved,  // SH = 'T'
};

// What a document window enables in a state (SetState).
struct StateControls {
    bool approve = false;          // "审核通过(&T)"
    bool unapprove = false;        // "取消审核(&Q)", "结算历程(&H)", "调阅凭证(&L)"
    bool editors = false;          // head editors marked for switching and the barcode box
    bool blueColumnsEditable = false;
    bool linesChangeable = false;  // inserting and deleting lines, field hot keys, re-pricing
};

inline StateControls ControlsFor(DocumentState state)
{
    const bool open = state != DocumentState::None;
    const bool approved = state == DocumentState::Approved;
    StateControls controls;
    controls.approve = open && !approved;
    controls.unapprove = approved;
    controls.editors = open && !approved;
    controls.blueColumnsEditable = open && !approved;
    controls.linesChangeable = open && !approved;
    return controls;
}

}  // namespace documents
