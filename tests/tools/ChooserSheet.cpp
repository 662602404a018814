// Contact-sheet sections for the chooser, tab and label looks.
#include "ContactSheet.h"

void addChooserAndLabelSheets (ContactSheet&)
{
}
