// The one record of the display enumeration's findings. Portable: the overlay reads it natively too.
#include "gfx/display_info.h"

DisplayInfoRecord DisplayInfo;
