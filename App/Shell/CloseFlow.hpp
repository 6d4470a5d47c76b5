#pragma once

namespace tolva {

// The decisions of closing a document window, and of quitting, which closes the windows one
// after another and stops at the first that stays open.
struct CloseFlow {
    // The answers of the unsaved-changes question; Escape and closing the question cancel.
    enum class Answer { save, dontSave, cancel };

    enum class Step {
        close,    // close the window (its draft, if any, goes with it)
        ask,      // ask Save / Don't Save / Cancel
        save,     // save to the document's file, then ask afterSave
        saveAs,   // ask for a file first, then save there, then ask afterSave
        discard,  // drop the unsaved text and its draft, then close
        keep,     // the window stays open as it is; a quit stops here
    };

    // A close request for a window whose document is or is not modified.
    static Step onRequest(bool modified);
    // The answer to the question, for a document that has a file or is untitled.
    static Step onAnswer(Answer answer, bool untitled);
    // After a save that was asked for on closing: close when it succeeded, else keep (a failed
    // save has shown its error; a cancelled file choice counts as failed).
    static Step afterSave(bool saved);
    // Whether a quit goes on to the next window after one window's close ended in `step`.
    static bool quitContinues(Step step);
};

}  // namespace tolva
