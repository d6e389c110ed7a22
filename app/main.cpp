/*
 * Supplies the program's entry point, through which wxWidgets starts a CPositionApp.
 */
#include "PositionApp.h"

wxIMPLEMENT_APP(CPositionApp);
