// The interface language: German unless "English Version" is ticked.
#pragma once

// True when the language check box of the main dialog is not ticked. Asked
// live, on any thread: a worker's question is answered by the GUI thread.
bool IsGerman();
