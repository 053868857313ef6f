// Dialogs and controls.
