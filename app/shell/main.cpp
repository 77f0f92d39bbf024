// The program's entry point: the application object does the rest.
#include "app/shell/VortanaAppliApp.h"

wxIMPLEMENT_APP(VortanaAppliApp);
