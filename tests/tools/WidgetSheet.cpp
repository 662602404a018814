// Contact-sheet sections for the widget looks.
#include "ContactSheet.h"

void addWidgetSheets (ContactSheet&)
{
}
