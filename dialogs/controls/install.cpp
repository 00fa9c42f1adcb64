// The control classes' places in the class table.
#include "dialogs/controls/controls.h"

// Fills the class table so that a message for a dialog object of a given class slot reaches the
// procedure that handles it. Some procedures serve several slots: StaticClassProc has two and
// EditClassProc three, so a change in either reaches each class that shares it.
void DlgControlsInstall() {
    DlgClassProcSet(kSlotStatic, StaticClassProc);
    DlgClassProcSet(kSlotStaticAlt, StaticClassProc);
    DlgClassProcSet(kSlotEdit, EditClassProc);
    DlgClassProcSet(kSlotNameEdit, EditClassProc);
    DlgClassProcSet(kSlotRangeEdit, RangeEditClassProc);
    DlgClassProcSet(kSlotPushButton, PushButtonProc);
    DlgClassProcSet(kSlotCheckButton, CheckButtonProc);
    DlgClassProcSet(kSlotCheckBox, CheckClassProc);
    DlgClassProcSet(kSlotList, ListClassProc);
    DlgClassProcSet(kSlotCombo, ComboClassProc);
    DlgClassProcSet(kSlotGroupBox, GroupBoxProc);
    DlgClassProcSet(kSlotSortKeys, SortKeyListProc);
    DlgClassProcSet(kSlotNameList, NameListClassProc);
    // The two jump actions answer only kDlgMsgStep and return 0 to other messages; neither uses
    // the window it is passed.
    DlgClassProcSet(kSlotJumpAction, JumpActionProc);
    DlgClassProcSet(kSlotLocalJumpAction, LocalJumpActionProc);
    DlgClassProcSet(kSlotPrinterList, PrinterListClassProc);
    DlgClassProcSet(kSlotAcceptButton, AcceptButtonClassProc);
    DlgClassProcSet(kSlotFileNameEdit, FileNameEditProc);
    DlgClassProcSet(kSlotDirList, DirListProc);
    DlgClassProcSet(kSlotDriveCombo, DriveComboProc);
    DlgClassProcSet(kSlotFileList, FileListProc);
    DlgClassProcSet(kSlotDirLabel, DirLabelProc);
    DlgClassProcSet(kSlotAcceptRadio, AcceptRadioProc);
    DlgClassProcSet(kSlotAcceptEdit, AcceptEditProc);
    DlgClassProcSet(kSlotEditAlias, EditClassProc);
    DlgClassProcSet(kSlotParseLine, ParseLineClassProc);
    DlgClassProcSet(kSlotParseSamples, ParseSampleClassProc);
    DlgClassProcSet(kSlotScrollValue, ScrollValueClassProc);
    // The link classes build on the plain ones: LinkListClassProc hands messages on to
    // ListClassProc and LinkEditClassProc to EditClassProc, so they inherit changes made there.
    DlgClassProcSet(kSlotLinkList, LinkListClassProc);
    DlgClassProcSet(kSlotLinkEdit, LinkEditClassProc);
    DlgClassProcSet(kSlotConnEdit, ConnEditClassProc);
    DlgClassProcSet(kSlotConnList, ConnListClassProc);
    DlgClassProcSet(kSlotCredEdit, CredEditClassProc);
}
